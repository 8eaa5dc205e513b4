/*
 * Sums amounts after rounding each to two decimals, never the exact ones.
 */
#include "core/PrintedAmounts.h"

#include "core/CommonRoutines.h"

Money PrintedAmounts::add(Money exact)
{
    const Money printed = RoundToDecimals(exact, 2);
    total_ += printed;
    return printed;
}

QString PrintedAmounts::totalInCapitals() const
{
    return AmountInCapitals(total_);
}
