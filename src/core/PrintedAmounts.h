#pragma once

#include "core/Money.h"

#include <QString>

// The amounts a receipt or document prints beside their total: each to the
// fen, the total the sum of them as printed, and the capitals that total, so
// that the paper adds up whatever the stored figures carry past the fen. What
// is charged and stored keeps its own decimals.
class PrintedAmounts {
public:
    // `exact` as a print or a screen shows it: to the fen, a half going up
    // (away from zero), so that 12.345 reads 12.35 and 0.005 0.01. What is
    // charged is already to the fen, so this never moves a charged figure.
    static Money shown(Money exact);
    // A unit price shows by the same rule as the amount beside it.
    static Money unitPrice(Money exact) { return shown(exact); }
    // `exact` as the print shows it, counted into the total.
    Money add(Money exact);
    Money total() const { return total_; }
    QString totalInCapitals() const;

private:
    Money total_;
};
