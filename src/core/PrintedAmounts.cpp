#include "core/PrintedAmounts.h"

#include "core/CommonRoutines.h"

#include <cstdlib>

Money PrintedAmounts::add(Money exact)
{
    const Money printed = shown(exact);
    total_ += printed;
    return printed;
}

QString PrintedAmounts::totalInCapitals() const
{
    return AmountInCapitals(total_);
}

Money PrintedAmounts::shown(Money exact)
{
    constexpr qint64 fen = Money::Scale / 100;
    const qint64 units = exact.units();
    const qint64 size = (std::llabs(units) + fen / 2) / fen * fen;
    return Money::fromUnits(units < 0 ? -size : size);
}
