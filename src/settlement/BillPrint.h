#pragma once

#include "settlement/BillLayout.h"

#include <memory>
#include <optional>

namespace db {
class Database;
}
struct SettledCheckout;
enum class RepaymentKind;
namespace report {
class RecordRows;
}

// The bill a settlement prints, built afresh for every print.
namespace BillPrint {

struct Company {
    QString name;   // dycsb.gsmc
    QString remark; // dycsb.dz
};
Company company(db::Database &db);

// The left margin in millimetres from the settings text, taken as it stands:
// nullopt when it is not a whole number (the print does not happen).
std::optional<int> leftMargin(const QString &setting);

// The member-card layout for the two card methods, the ordinary one otherwise.
bool usesMemberLayout(const SettledCheckout &bill);
BillLabels labels(const SettledCheckout &bill, const Company &company, int leftMargin);
std::unique_ptr<report::PrintLayout> layout(const SettledCheckout &bill, const Company &company, int leftMargin);

// The print of a repaid bill: the member-card layout for a card repayment,
// the ordinary one otherwise. Every caption it shows is set.
BillLabels repaymentLabels(RepaymentKind kind, const SettledCheckout &bill, const Company &company, int leftMargin);
std::unique_ptr<report::PrintLayout> repaymentLayout(RepaymentKind kind, const SettledCheckout &bill,
                                                     const Company &company, int leftMargin);

// A settled bill printed again from what was stored: its header, its lines
// in `xl` order and, for a stored-value card bill, the balances of its own
// card row.
struct Reprint {
    BillLabels labels;
    std::shared_ptr<report::RecordRows> lines;
    bool member = false;
};
Reprint reprint(db::Database &db, const QString &bill, const Company &company, int leftMargin);
std::unique_ptr<report::PrintLayout> layout(const Reprint &reprint);

// The headers whose number begins with `prefix`, dated between the two days
// (an invalid day sets no bound), in `iid` order.
report::RecordRows settledBills(db::Database &db, const QString &prefix, const QDate &from, const QDate &to);

}
