#include "members/ui/MembersScreens.h"

#include "core/ui/ScreenRegistry.h"
#include "members/ui/CardIssueScreen.h"
#include "members/ui/MemberTypesScreen.h"
#include "members/ui/TopUpScreen.h"

void registerMembersScreens()
{
    ScreenRegistry::add(QStringLiteral("s_fylx"), [] { return new MemberTypesScreen; });
    ScreenRegistry::add(QStringLiteral("s_blxk"), [] { return new CardIssueScreen; });
    ScreenRegistry::add(QStringLiteral("s_fycz"), [] { return new TopUpScreen; });
}
