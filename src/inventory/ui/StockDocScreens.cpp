/*
 * Ties five menu keys to factories that build their screens. Stock-in and stock-out registers
 * share one class and differ only in the kind passed. Each factory call makes a new screen without
 * a parent, so ownership falls to its caller.
 */
#include "inventory/ui/StockDocScreens.h"

#include "core/ui/ScreenRegistry.h"
#include "inventory/ui/GoodsConsumptionScreen.h"
#include "inventory/ui/StockDocListScreen.h"
#include "inventory/ui/StockInLineQueryScreen.h"
#include "inventory/ui/StockListScreen.h"

void registerStockDocumentScreens()
{
    ScreenRegistry::add(QStringLiteral("s_cprk"), [] { return new StockDocListScreen(StockDocKind::In); });
    ScreenRegistry::add(QStringLiteral("s_cpck"), [] { return new StockDocListScreen(StockDocKind::Out); });
    ScreenRegistry::add(QStringLiteral("s_kccx"), [] { return new StockListScreen; });
    ScreenRegistry::add(QStringLiteral("s_cprkcx"), [] { return new StockInLineQueryScreen; });
    ScreenRegistry::add(QStringLiteral("s_cpckcx"), [] { return new GoodsConsumptionScreen; });
}
