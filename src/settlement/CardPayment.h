#pragma once

#include "core/Money.h"
#include "members/CardHistory.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace db {
class Database;
class Transaction;
}

// What the checkout and the debt repayment do to a member card: the checks
// before a card pays, the points earned, the debit of the stored balance and
// the bill's card-consumption row. Call inside the caller's transaction.
namespace CardPayment {

struct Card {
    QString number, name, kbz, sfcsk, klx;
    Money balance;
    double rate = 10;       // the member type's discount
    double pointsRate = 0;  // as a fraction
    bool storedValue = false;
    std::optional<qint64> key; // the card's own key, recorded on the bill's card row
    qint64 row = -1;           // its fkb row, which the writes change
};

// The card row is read under the transaction's lock; password, loss and the
// card's kind against the method are tested. A card box typed over since its
// look-up (`lookedUp` is not the box's card) is refused, and so is a number
// that holds another card now than the one looked up, and a member
// rate other than the one the dialog priced the bill with (`shownRate`), so
// the amount shown is the amount charged. Throws CheckoutRefused.
Card check(db::Database &db, const db::Transaction &t, const QString &card, const CardHistory::Holder &lookedUp,
           std::optional<double> shownRate, const QString &password, int method);

// A points row for the bill and the card's points total raised; nothing when
// the points are not above 0.
void bookPoints(db::Database &db, const QString &bill, const Card &card, double points, const QString &operatorName,
                const QDate &day);

// Lowers the stored balance by `amount`, relative to what is stored and never
// below zero; refuses with the balance message when it would.
void debit(db::Database &db, const Card &card, const Money &amount);

// The bill's row of `xhpzhhz`.
struct LedgerRow {
    QString bill, manualNumber, operatorName, branch;
    Money charged, gross, before, after;
    QDateTime now;
    QDate businessDate;
};
void writeLedger(db::Database &db, const Card &card, const LedgerRow &row);

}
