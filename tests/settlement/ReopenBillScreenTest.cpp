#include "SettledBillFixture.h"

#include "settlement/ui/ReopenBillScreen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using ReopenBillScreenTest = SettledBillTest;

// The ">>>" beside the bill number shows only while the number box has the focus.
TEST_F(ReopenBillScreenTest, ThePickerButtonShowsOnlyWhileTheNumberBoxHasTheFocus)
{
    ReopenBillScreen s;
    s.show();
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    s.cardBox()->setFocus();
    for (int i = 0; i < 100 && !s.pickButton()->isHidden(); ++i) QTest::qWait(20);
    EXPECT_TRUE(s.pickButton()->isHidden());
    s.numberBox()->setFocus();
    EXPECT_FALSE(s.pickButton()->isHidden());
}

}
