#pragma once

#include "core/Money.h"
#include "frontdesk/CheckoutHandOver.h"
#include "members/CardHistory.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

namespace db {
class Database;
}
namespace report {
class RecordRows;
}

// The checkout dialog's boxes as "确定" reads them.
struct CheckoutForm {
    QString workstation;          // whose work rows are the bill
    int method = -1;              // PaymentMethod index; -1: none chosen
    QString tableNumber;          // Edit6: the first chosen table
    QString tableName;            // Edit4
    QStringList tables;           // every chosen table as the dialog took them
    QString total;                // Edit5: the cashier's total as shown
    QString discount;             // Edit7: discount amount, or the voucher part
    bool invoice = false;         // cb1
    QString invoiceAmount;        // Edit3
    bool manualDiscount = false;  // cb2
    QString manualRate;           // Edit15
    QString card;                 // Edit8
    CardHistory::Holder cardLookedUp; // the card the dialog's look-up found; no number when the box was typed over since
    std::optional<double> cardRate; // the member rate the dialog priced the bill with, when it did
    QString password;             // Edit9
    QString creditUnit;           // ComboBox2: the selected item, empty for none
    PackageHandOver package;
};

// Who settles, and when.
struct CheckoutContext {
    QString operatorName;
    QString operatorId;
    QDateTime now;
    QDate businessDate;
    QString branch;          // written with a card-paid bill's ledger row
    bool deductStock = true; // DeductStockAtCheckout
    // From the login state and settings of the run.
    static CheckoutContext current();
};

// A settlement stopped before anything was stored; what() is the message.
class CheckoutRefused : public std::runtime_error {
public:
    // Refresh: the bill's tables or total changed since the dialog took them.
    enum class Then { Stay, FocusRate, UntickManual, Refresh, FocusInvoice, FocusDiscount, FocusUnit };
    explicit CheckoutRefused(const QString &message, Then then = Then::Stay)
        : std::runtime_error(message.toStdString()), then(then)
    {
    }
    QString message() const { return QString::fromStdString(what()); }
    Then then;
};

// A stored bill, with what its print needs.
struct SettledCheckout {
    QString number;     // reallsh of the bill
    bool severalTables = false;
    int method = -1;
    QString methodText;
    QString tableNumber;
    QDateTime startTime; // the bill's start, as its header keeps it
    QString totalText;    // Edit5 as shown
    QString discountText; // Edit7 as read ("0" for an empty box)
    Money total, discount;
    bool manualDiscount = false;
    Money sum;          // zkhje over the stored lines
    Money due;          // what the bill charges before the discount, to the fen
    Money charged;      // the header's zkhje
    QString creditUnitItem;
    // Card payments.
    QString card, memberName, memberType, memberDiscount;
    double cardRate = 10;
    bool storedValue = false;
    Money balanceBefore, balanceAfter;
    double points = 0;
    // The lines in the order `xl`, `iid`, as stored.
    std::shared_ptr<report::RecordRows> lines;
};

namespace Checkout {

// Settles this workstation's gathered bill in one transaction: returns log,
// merge of equal items, stamped and discounted lines, header, commissions,
// stock, card debit and points, free tables and empty work rows. Throws
// CheckoutRefused when a check stops it, with the method's failure message
// when the database refuses anything; in both cases nothing is stored.
SettledCheckout settle(db::Database &db, const CheckoutForm &form, const CheckoutContext &ctx);

// The failure message of a method.
QString failureMessage(int method);

// The refusal of a bill whose tables or total changed after the dialog took them.
QString changedMessage();

}
