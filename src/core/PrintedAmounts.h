#pragma once

#include "core/Money.h"

#include <QString>

// The amounts a receipt or document prints beside their total: each to the
// fen, the total the sum of them as printed, and the capitals that total, so
// that the paper adds up whatever the stored figures carry past the fen. What
// is charged and stored keeps its own decimals.
class PrintedAmounts {
public:
    // `exact` as a print or a screen shows it: to the fen.
    static Money shown(Money exact) { return exact.toFen(); }
    // A unit price as every print and screen shows it: to the fen, a half
    // going up (away from zero), so that 12.345 reads 12.35 and 0.005 0.01.
    static Money unitPrice(Money exact);
    // `exact` as the print shows it, counted into the total.
    Money add(Money exact);
    Money total() const { return total_; }
    QString totalInCapitals() const;

private:
    Money total_;
};
