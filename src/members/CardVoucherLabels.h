#pragma once

#include "members/CardIssue.h"
#include "members/TopUp.h"
#include "members/TopUpVouchers.h"

#include <QMap>
#include <QString>

namespace db { class Database; }

// The caller-set labels of the card-issue and top-up vouchers, by label name.
using LabelValues = QMap<QString, QString>;

namespace CardVoucherLabels {
// dycsb.gsmc, the company line of the vouchers.
QString companyName(db::Database &db);
// Tcxbbfm after an issue.
LabelValues issue(db::Database &db, const CardIssueForm &form, const QDate &today);
// Tscpzfm right after a top-up. Balances print to the fen, as their capitals do.
LabelValues topUp(db::Database &db, const TopUpForm &form, const TopUp::Outcome &outcome, const QDate &today);
// Tscpzfm reprinted from the stored voucher.
LabelValues reprint(db::Database &db, const TopUpVoucher &voucher);
// Tbb_fm's two labels over the vouchers of the day.
LabelValues dailyReport(const Rows &rows, const QDateTime &now);
}
