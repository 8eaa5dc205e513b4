#pragma once

#include "core/Money.h"
#include "core/db/Query.h"
#include "core/db/Rows.h"

#include <memory>

#include <QDate>
#include <QString>
#include <QStringList>

namespace db {
class Database;
class KeyedList;
}

// The read-only card queries of the card menu. Date boxes are read as dates;
// a text that is no date throws with a message naming it.
namespace CardQueries {

enum class Kind { All, StoredValue, Count };
const QString AllBranches = QStringLiteral("所有");

// A typed date box; throws when it holds no date.
QDate dateOf(const QString &box);

// Issued cards (TFormfkcx).
struct IssuedFilter {
    QString card;         // prefix
    QString from, to;     // business date of the issue, inclusive
    QString operatorName; // exact
    QString birthday;     // "MM-DD"
    QString branch;       // "所有": any
    Kind kind = Kind::All;
};
Rows issuedCards(db::Database &db, const IssuedFilter &f);
// The member list export: title row and one row per card (the kind filter does not apply).
QList<QStringList> issuedCardsExport(db::Database &db, const IssuedFilter &f);

// Top-up vouchers (TFormczcx).
struct TopUpFilter {
    QString card, name; // prefixes
    QString from, to;   // business date of the voucher
    QString branch;
    Kind kind = Kind::All;
};
struct TopUpList {
    Rows rows;
    Money issueTotal;  // cash of the vouchers written at issue
    Money topUpTotal;  // cash of the later top-ups
};
TopUpList topUps(db::Database &db, const TopUpFilter &f);
// The same for a grid that reads a page at a time as the user scrolls: the
// totals, and the list.
struct OpenTopUps {
    std::shared_ptr<const db::KeyedList> rows;
    Money issueTotal, topUpTotal;
};
OpenTopUps openTopUps(db::Database &db, const TopUpFilter &f);

// Balances (TFormyecx).
enum class BalanceOrder { Card, PaidIn, Balance, IssueDate };
struct BalanceFilter {
    QString card, name;
    QString from, to;
    BalanceOrder order = BalanceOrder::Card;
};
struct BalanceList {
    Rows rows;
    Money paidIn, balance;
};
BalanceList balances(db::Database &db, const BalanceFilter &f);
struct OpenBalances {
    std::shared_ptr<const db::KeyedList> rows;
    Money paidIn, balance;
};
OpenBalances openBalances(db::Database &db, const BalanceFilter &f);
// The walk-in card keeps no balance.
void zeroWalkInBalance(db::Database &db);

// Members whose birthday of this year lies in the range (TFormsrcx).
Rows birthdays(db::Database &db, const QDate &from, const QDate &to);
QList<QStringList> birthdaysExport(const Rows &rows);

// Returns (TFormtkcx): the card number matches exactly.
struct ReturnList {
    Rows rows;
    Money total;
};
ReturnList returns(db::Database &db, const QString &card, Kind kind);
// Cards reported lost (TFormgscx).
Rows lostCards(db::Database &db, const QString &cardPrefix);
// Reissues, oldest first (TFormbkcx).
Rows reissues(db::Database &db, const QString &oldPrefix, const QString &namePrefix);

// Points earned by settled bills (TFormjfsc).
struct PointsList {
    Rows rows;
    double total = 0;
};
PointsList pointsEarned(db::Database &db, const QDate &from, const QDate &to, const QString &card);
QList<QStringList> pointsEarnedExport(const Rows &rows);

// A points figure as plain decimal text ("120", "12.5"), at most four places,
// never more than the figure itself.
QString pointsText(double points);
}
