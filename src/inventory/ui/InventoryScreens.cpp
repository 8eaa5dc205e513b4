/*
 * Ties the menu codes N18 and N17 to factories that build the goods catalogue and supplier screens
 * on demand.
 */
#include "inventory/ui/InventoryScreens.h"

#include "core/ui/ScreenRegistry.h"
#include "inventory/ui/GoodsCatalogueScreen.h"
#include "inventory/ui/SupplierScreen.h"

void registerInventoryScreens()
{
    ScreenRegistry::add(QStringLiteral("N18"), [] { return new GoodsCatalogueScreen; });
    ScreenRegistry::add(QStringLiteral("N17"), [] { return new SupplierScreen; });
}
