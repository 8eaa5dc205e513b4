#pragma once

#include "settlement/Checkout.h"
#include "settlement/CheckoutWork.h"

#include <QStringList>

namespace db {
class Database;
}

// Repaying a settled bill that was left owing ("欠款结帐") or charged to a
// credit-account unit ("签单"): the bill is settled again under its own
// number with the method chosen now, and marked repaid.
enum class RepaymentKind { Debt, CreditAccount };

struct RepaymentForm {
    RepaymentKind kind = RepaymentKind::Debt;
    QString workstation;   // whose rows of the staging table are used
    QString bill;          // reallsh
    int method = -1;       // position in the dialog's list; -1: none chosen
    QString tableNumber;   // Edit6
    QString tableName;     // Edit4
    QString total;         // Edit5 as shown; a bill that no longer charges it is refused
    QString discount;      // Edit7: amount given off, or the voucher part
    bool invoice = false;
    QString invoiceAmount;
    QString card, password; // the card methods of a debt
    CardHistory::Holder cardLookedUp; // the card the dialog's look-up found; no number when the box was typed over since
    std::optional<double> cardRate; // the member rate the dialog priced the bill with, when it did
    QString creditUnit;     // the unit chosen on the credit list
};

namespace Repayment {

// The dialogs' method lists. The positions are those of the checkout's list,
// so PaymentMethod's handling applies to what is accepted.
const QStringList &methods(RepaymentKind kind);
// Why a position is not accepted; empty when it is. For a credit account,
// no method chosen is not refused here: the dialog just closes.
QString refusal(RepaymentKind kind, int method);
QString failureMessage(RepaymentKind kind, int method);
// The trail a repaid line carries before the method: S when the bill is
// repaid on the day it is dated, F otherwise.
QString trailPrefix(RepaymentKind kind, const QDate &billDay, const QDate &today);

// The numbers of the unpaid debt bills, in order of their table bill number.
QStringList openDebtBills(db::Database &db);
// The header rows the lists show: one debt bill, or a unit's credit bills.
report::RecordRows debtHeader(db::Database &db, const QString &bill);
report::RecordRows creditBills(db::Database &db, const QString &unit);
// The table name of a table number (empty when there is none).
QString tableName(db::Database &db, const QString &fjh);

// What the card box shows before "确定": the member and, for the card
// methods, the bill's total at the member's rate. Writes nothing.
struct CardPreview {
    QString refusal;
    QString name;
    Money balance;
    bool discounted = false;
    Money discountedTotal;
    std::optional<double> rate; // the rate the total was priced with, when it was
    CardHistory::Holder card;   // the card found, number and key
};
// The bill's total as `method` with `rates` would price its lines, before
// the fen; writes nothing.
Money pricedTotal(db::Database &db, const QString &bill, int method, const CheckoutWork::Rates &rates);
CardPreview previewCard(db::Database &db, const QString &bill, const QString &card, int method);

// Repays the bill in one transaction: staging of its lines, their new
// method and trail, the new header, and for a card the discount, points,
// debit and card row. Throws CheckoutRefused with the message to show; in
// that case nothing is stored. A bill already repaid is refused.
SettledCheckout repay(db::Database &db, const RepaymentForm &form, const CheckoutContext &ctx);

}
