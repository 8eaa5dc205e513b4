#include "settlement/ui/SettlementScreens.h"

#include "core/ui/ScreenRegistry.h"
#include "settlement/ui/BusinessQueryScreen.h"
#include "settlement/ui/ConfirmCheckoutDialog.h"

void registerSettlementScreens()
{
    // The side button "营业查询" opens the same item.
    ScreenRegistry::add(QStringLiteral("s_fyxhcx"), [] { return new BusinessQueryScreen; });
    // The front cashier hands its gathered bill to the checkout dialog.
    ConfirmCheckoutDialog::registerWithCashier();
}
