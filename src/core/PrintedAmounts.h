#pragma once

#include "core/Money.h"

#include <QString>

// The amounts a receipt or document prints beside their total: each to the
// fen by RoundToDecimals, the total the sum of them as printed, and the
// capitals that total, so that the paper adds up whatever the stored figures
// carry past the fen. What is charged and stored keeps its own decimals.
class PrintedAmounts {
public:
    // `exact` as the print shows it, counted into the total.
    Money add(Money exact);
    Money total() const { return total_; }
    QString totalInCapitals() const;

private:
    Money total_;
};
