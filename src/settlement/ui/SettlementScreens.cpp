#include "settlement/ui/SettlementScreens.h"

#include "core/ui/ScreenRegistry.h"
#include "settlement/ui/BusinessQueryScreen.h"
#include "settlement/ui/SalesChartScreen.h"

void registerSettlementScreens()
{
    // The side button "营业查询" opens the same item.
    ScreenRegistry::add(QStringLiteral("s_fyxhcx"), [] { return new BusinessQueryScreen; });
    ScreenRegistry::add(QStringLiteral("s_xsfs"), [] { return new SalesChartScreen; });
}
