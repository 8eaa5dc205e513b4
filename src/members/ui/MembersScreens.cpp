/*
 * Connects menu keys to the member-card screens by giving ScreenRegistry a key and a small factory
 * for each. The factories capture nothing and build their screen when they are called, so each
 * call yields a fresh one. It has to run before a screen is looked up by one of these keys.
 */
#include "members/ui/MembersScreens.h"

#include "core/ui/ScreenRegistry.h"
#include "members/ui/BirthdayQueryScreen.h"
#include "members/ui/CardHistoryQueryScreens.h"
#include "members/ui/CardIssueScreen.h"
#include "members/ui/CardLossScreen.h"
#include "members/ui/CardPasswordScreen.h"
#include "members/ui/CardReissueScreen.h"
#include "members/ui/CardReturnScreen.h"
#include "members/ui/IssuedCardQueryScreen.h"
#include "members/ui/MemberTypesScreen.h"
#include "members/ui/PointsScreens.h"
#include "members/ui/TopUpQueryScreen.h"
#include "members/ui/TopUpScreen.h"

void registerMembersScreens()
{
    // The screen is made without a parent, so whoever calls the factory has to take charge of its
    // lifetime.
    ScreenRegistry::add(QStringLiteral("s_fylx"), [] { return new MemberTypesScreen; });
    ScreenRegistry::add(QStringLiteral("s_blxk"), [] { return new CardIssueScreen; });
    ScreenRegistry::add(QStringLiteral("s_fycz"), [] { return new TopUpScreen; });
    // One class serves two menu items; the flag passed to the constructor is the only difference
    // between this entry and the next.
    ScreenRegistry::add(QStringLiteral("s_fygs"), [] { return new CardLossScreen(false); });
    ScreenRegistry::add(QStringLiteral("s_fygsqx"), [] { return new CardLossScreen(true); });
    ScreenRegistry::add(QStringLiteral("s_fygsbb"), [] { return new CardReissueScreen; });
    ScreenRegistry::add(QStringLiteral("s_mmxg"), [] { return new CardPasswordScreen; });
    ScreenRegistry::add(QStringLiteral("s_tkgl"), [] { return new CardReturnScreen; });
    ScreenRegistry::add(QStringLiteral("s_fkcx"), [] { return new IssuedCardQueryScreen; });
    ScreenRegistry::add(QStringLiteral("s_czcx"), [] { return new TopUpQueryScreen; });
    ScreenRegistry::add(QStringLiteral("s_fyyecx"), [] { return new BalanceQueryScreen; });
    ScreenRegistry::add(QStringLiteral("s_gscx"), [] { return new LossQueryScreen; });
    ScreenRegistry::add(QStringLiteral("s_fybkcx"), [] { return new ReissueQueryScreen; });
    ScreenRegistry::add(QStringLiteral("s_tkcx"), [] { return new ReturnQueryScreen; });
    ScreenRegistry::add(QStringLiteral("s_fysrcx"), [] { return new BirthdayQueryScreen; });
    ScreenRegistry::add(QStringLiteral("s_jfdh"), [] { return new PointsRedemptionScreen; });
    // The keys are plain text and follow no single pattern, so a changed key must be changed
    // wherever it is used as well.
    ScreenRegistry::add(QStringLiteral("N11"), [] { return new RedemptionQueryScreen; });
    ScreenRegistry::add(QStringLiteral("s_xfjfsc"), [] { return new PointsEarnedQueryScreen; });
}
