#pragma once

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace db { class Database; }

// One row of czpzb: a credit to a card (a top-up or the first money of an
// issued card).
struct TopUpVoucher {
    QString czpzh;
    QString khkh;
    QString khmc;
    QString sfzh;
    Money yye;
    Money xye;
    QDateTime czrq;
    Money czje;
    QString jsr;
    QDate dczrq;
    Money xsje;
    QString fkbz; // "是" on the issue row; empty keeps the column's default
    QString fd;
    QString sfcsk;
    QString savekey; // a top-up's key (TopUpForm::saveKey); empty for none
    std::optional<qint64> card; // the credited card's key; none for a card told by its number
};

namespace TopUpVouchers {
// addczpzh: "CZ" + yymmdd of the business date + operator id + a four-digit
// sequence, one past the largest number stored with that prefix; past 9999 the
// sequence grows a digit like every other document number.
QString addczpzh(db::Database &db, const QDate &businessDate, const QString &operatorId);

// Stores the voucher under the next free number, inside the caller's
// transaction; when another workstation stores the same number first the next
// one is taken. Returns the number used (also left in `v.czpzh`).
QString insert(db::Database &db, TopUpVoucher &v, const QDate &businessDate, const QString &operatorId);

// The voucher with this number, or an empty czpzh.
TopUpVoucher find(db::Database &db, const QString &number);

// Typed reprint number: upper-cased, "CZ" put in front when missing.
QString normalisedNumber(const QString &typed);
}
