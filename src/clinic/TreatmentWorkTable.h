#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>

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

private:
    db::Database &local_;
};

// The line the add-line dialog computes from price, quantity and card
// discount: the discount applies only to goods that allow it.
struct LineAmounts {
    Money gross;
    Money net;
};
LineAmounts lineAmounts(Money price, double quantity, double discountRate, bool discountable);
