/*
 * Turns amounts into cell text through Money; empty stored text is returned early, as parsing
 * would make it zero.
 */
#include "core/GridMoney.h"

namespace GridMoney {

QString text(Money exact)
{
    return exact.shown();
}

QString text(const QString &stored)
{
    return stored.isEmpty() ? stored : text(Money::fromDbText(stored));
}

QString priceText(const QString &stored)
{
    return stored.isEmpty() ? stored : Money::fromDbText(stored).shownPrice();
}

}
