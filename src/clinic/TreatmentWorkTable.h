#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Database;
}

// One pending line of the charge being entered.
struct TreatmentLine {
    qint64 zdid = 0;
    qint64 iid = 0;
    QString spbh, xmmc, xmzjh, xhgg, dw;
    Money dj;
    double sl = 0;
    Money xhje;  // gross
    Money yhhje; // after discount
    Money yhje;  // discount
    double yhl = 10;
    QString cpbz, fdmc, sfkc;
    QString sfzk; // "是" when the item takes the card's discount
    QString savekey; // the key of the booking it waits for; empty when none yet
};

struct TreatmentTotals {
    Money discount; // yhje
    Money payable;  // yhhje
    Money gross;    // xhje
};

// The workstation's pending charge lines (local table xhmxlsb), in the order
// they were added.
class TreatmentWorkTable {
public:
    explicit TreatmentWorkTable(db::Database &local) : local_(local) {}

    QList<TreatmentLine> lines() const;
    bool isEmpty() const;
    // Summed in Money from the lines, never in the engine's floating point.
    static TreatmentTotals totalsOf(const QList<TreatmentLine> &lines);

    // Appends a line; zdid and iid are given here, the discount is gross minus
    // after-discount. Returns the new zdid.
    qint64 add(const TreatmentLine &line);
    void remove(qint64 zdid);
    void clear();

    // After a look-up: the lines computed under another rate are computed
    // again at `rate`. A line whose amount after discount was typed by hand
    // keeps it (and its rate): it is named in handTyped when its rate is not
    // `rate`.
    struct Repriced {
        bool amountsChanged = false;
        QStringList handTyped;
    };
    Repriced reprice(double rate);

private:
    db::Database &local_;
};

// The line the add-line dialog computes from price, quantity and card
// discount: the discount applies only to goods that allow it. The price may
// carry decimals past the fen; both amounts are to the fen, a half going up.
struct LineAmounts {
    Money gross;
    Money net;
};
LineAmounts lineAmounts(Money price, double quantity, double discountRate, bool discountable);

// A line whose amount after discount is not what its price, quantity and rate
// give: typed by hand in the add-line dialog.
bool typedByHand(const TreatmentLine &line);
// The refusal of charging the line at `rate`, naming it, when it was priced
// under another rate (an item without discount whose amount was not typed
// costs the same at any rate); empty when it may be charged.
QString rateRefusal(const TreatmentLine &line, double rate);
