#include "members/ui/MembersScreens.h"

#include "core/ui/ScreenRegistry.h"
#include "members/ui/CardIssueScreen.h"
#include "members/ui/CardLossScreen.h"
#include "members/ui/CardReissueScreen.h"
#include "members/ui/CardReturnScreen.h"
#include "members/ui/MemberTypesScreen.h"
#include "members/ui/TopUpScreen.h"

void registerMembersScreens()
{
    ScreenRegistry::add(QStringLiteral("s_fylx"), [] { return new MemberTypesScreen; });
    ScreenRegistry::add(QStringLiteral("s_blxk"), [] { return new CardIssueScreen; });
    ScreenRegistry::add(QStringLiteral("s_fycz"), [] { return new TopUpScreen; });
    ScreenRegistry::add(QStringLiteral("s_fygs"), [] { return new CardLossScreen(false); });
    ScreenRegistry::add(QStringLiteral("s_fygsqx"), [] { return new CardLossScreen(true); });
    ScreenRegistry::add(QStringLiteral("s_fygsbb"), [] { return new CardReissueScreen; });
    ScreenRegistry::add(QStringLiteral("s_mmxg"), [] { return new CardPasswordScreen; });
    ScreenRegistry::add(QStringLiteral("s_tkgl"), [] { return new CardReturnScreen; });
}
