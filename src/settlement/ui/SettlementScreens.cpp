/*
 * Tells the screen registry, by item name, how to make the settlement screens: the business query,
 * the work that follows a checkout and the manager queries. Each entry is a small function that
 * builds a new screen when it is called, so adding it creates no widget yet. The checkout dialog
 * takes another way in and is tied to the cashier by its own function.
 */
#include "settlement/ui/SettlementScreens.h"

#include "core/ui/ScreenRegistry.h"
#include "settlement/ui/BillReprintScreen.h"
#include "settlement/ui/BusinessQueryScreen.h"
#include "settlement/ui/ConfirmCheckoutDialog.h"
#include "settlement/ui/ManagerQueryScreens.h"
#include "settlement/ui/ReopenBillScreen.h"
#include "settlement/ui/RepaymentScreens.h"
#include "settlement/ui/SalesChartScreen.h"

// Has to run before one of these items is opened, since the screen is looked up by the name given
// here. The compiler does not check these strings, so renaming an item means changing its entry
// too.
void registerSettlementScreens()
{
    // The side button "营业查询" opens the same item.
    ScreenRegistry::add(QStringLiteral("s_fyxhcx"), [] { return new BusinessQueryScreen; });
    // The front cashier hands its gathered bill to the checkout dialog.
    ConfirmCheckoutDialog::registerWithCashier();
    // After the checkout, from the navigation bar.
    ScreenRegistry::add(QStringLiteral("TFormqkbj"), [] { return new DebtRepaymentScreen; });
    ScreenRegistry::add(QStringLiteral("TFormqdbj"), [] { return new CreditRepaymentScreen; });
    ScreenRegistry::add(QStringLiteral("TFormyjzbwjz"), [] { return new ReopenBillScreen; });
    ScreenRegistry::add(QStringLiteral("TFormzdbdy"), [] { return new BillReprintScreen; });
    // The manager-query menu.
    ScreenRegistry::add(QStringLiteral("s_mbjzmxcx"), [] { return new SettledBillsScreen; });
    ScreenRegistry::add(QStringLiteral("s_ryycx"), [] { return new BusinessDaysScreen; });
    ScreenRegistry::add(QStringLiteral("s_flsrcx"), [] { return new CategoryIncomeScreen; });
    ScreenRegistry::add(QStringLiteral("s_jzfstj"), [] { return new SettlementMethodsScreen; });
    ScreenRegistry::add(QStringLiteral("s_ygtc"), [] { return new CommissionsScreen; });
    ScreenRegistry::add(QStringLiteral("s_sfxmfs"), [] { return new ItemSalesScreen; });
    ScreenRegistry::add(QStringLiteral("s_sptdcx"), [] { return new ReturnsAndGiftsScreen; });
    ScreenRegistry::add(QStringLiteral("s_gdcx"), [] { return new CreditAccountsScreen; });
    ScreenRegistry::add(QStringLiteral("s_xsfs"), [] { return new SalesChartScreen; });
}
