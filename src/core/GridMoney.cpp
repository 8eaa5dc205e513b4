#include "core/GridMoney.h"

#include "core/PrintedAmounts.h"

namespace GridMoney {

QString text(Money exact)
{
    return PrintedAmounts::shown(exact).toString(2);
}

QString text(const QString &stored)
{
    return stored.isEmpty() ? stored : text(Money::fromDbText(stored));
}

}
