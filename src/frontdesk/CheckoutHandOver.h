#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The package last applied at this workstation's order entry: the package
// dialog sets it, the checkout books its staff commission. It belongs to the
// bill being gathered and is cleared once that bill is settled (by
// openCheckoutDialog) or its tables are unchosen (by the cashier).
struct PackageHandOver {
    bool applied = false; // PackageApplied
    QString name;         // PackageName: `tcmc`
    int count = 1;        // PackageCount
    Money commission;     // PackageCommission: `tcje`, per package
    Money listValue;      // PackageListValue: sum of `yfhdj` × `sl` over the package's items
    // The table and bill it was applied on: it belongs to that bill only, so a
    // checkout of other tables leaves it alone.
    QString fjh, zdlsh;
    // The keys of the lines it put on the table. A change or merge of tables
    // moves the lines with their keys, and no later line takes one: the bill
    // that holds any of them is the package's, wherever they went. A package
    // of no items has none and stays with its table.
    QList<qint64> lines;
    bool holdsAnyOf(const QList<qint64> &lineKeys) const;

    static PackageHandOver &current();
    static void clear();
};

// What the front cashier hands the checkout dialog. The bill's lines are this
// workstation's rows of `ftjzmxlsb`, its tables this workstation's rows of
// `zbjzfjb`; the dialog reads them itself.
struct CheckoutHandOver {
    QString tableNumber; // `fjh` of the first chosen table (lowest `iid`)
    QString tableName;   // `fjmc` of that table
    Money total;         // the cashier's total: sum of `xsje` over the work lines
    QString workstation; // Workstation::id() of the cashier
    PackageHandOver package;
    QStringList tables;  // `fjh` of every chosen table
    QList<qint64> lines; // keys of the work lines, as gathered
};

enum class CheckoutOutcome {
    Settled,  // the bill is stored, its tables free and the work rows gone
    Cancelled // closed with "返回" or refused: the work rows are as they were
};

// Shows the checkout dialog modally over `owner` and returns when it closes.
using CheckoutDialog = std::function<CheckoutOutcome(QWidget *owner, const CheckoutHandOver &bill)>;

// The checkout's screens register their dialog here at program start; tests
// put a stand-in.
void setCheckoutDialog(CheckoutDialog dialog);

// Called by the cashier. Without a registered dialog nothing happens and the
// bill counts as not settled; once settled, the package hand-over is cleared
// when the bill held the package's lines (its table, for a package of none).
CheckoutOutcome openCheckoutDialog(QWidget *owner, const CheckoutHandOver &bill);

// Whether the checkout has registered its dialog; the cashier says so when not.
bool hasCheckoutDialog();
