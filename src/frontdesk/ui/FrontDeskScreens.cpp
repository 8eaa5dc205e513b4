/*
 * Ties each front-desk form name to a function that builds its screen. A screen is created only
 * when its function is called, so every call gives a new one without a parent.
 */
#include "frontdesk/ui/FrontDeskScreens.h"

#include "core/ui/ScreenRegistry.h"
#include "frontdesk/ui/ChargeItemQueryScreen.h"
#include "frontdesk/ui/ChargeItemsScreen.h"
#include "frontdesk/ui/FrontCashierScreen.h"
#include "frontdesk/ui/PackagesScreen.h"
#include "frontdesk/ui/PriceChangeScreen.h"
#include "frontdesk/ui/TableMoveScreen.h"
#include "frontdesk/ui/TableSetupScreen.h"
#include "frontdesk/ui/WaitersScreen.h"

void registerFrontDeskScreens()
{
    // The form name is the lookup key: it has to match the name used to open the screen exactly,
    // even where the class is named differently.
    ScreenRegistry::add(QStringLiteral("TFormftsz"), [] { return new TableSetupScreen; });
    ScreenRegistry::add(QStringLiteral("TFormsfxm"), [] { return new ChargeItemsScreen; });
    ScreenRegistry::add(QStringLiteral("TFormxmcx"), [] { return new ChargeItemQueryScreen; });
    ScreenRegistry::add(QStringLiteral("TFormsfxmdjxg"), [] { return new PriceChangeScreen; });
    ScreenRegistry::add(QStringLiteral("TFormtcsz"), [] { return new PackagesScreen; });
    ScreenRegistry::add(QStringLiteral("TFormfwydj"), [] { return new WaitersScreen; });
    ScreenRegistry::add(QStringLiteral("TFormqddw"), [] { return new CreditUnitsScreen; });
    // Merging and changing tables share one class; the Kind passed here is what tells the two
    // entries apart.
    ScreenRegistry::add(QStringLiteral("TFormhbzh"), [] { return new TableMoveScreen(TableMoveScreen::Kind::Merge); });
    ScreenRegistry::add(QStringLiteral("TFormhct"), [] { return new TableMoveScreen(TableMoveScreen::Kind::Change); });
    ScreenRegistry::add(QStringLiteral("TFormsygl"), [] { return new FrontCashierScreen; });
}
