#include "SettledBillFixture.h"

#include "settlement/ui/ReopenBillScreen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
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

// Enter in the bill number shows the bill, as "查询" does; it reopens nothing.
TEST_F(ReopenBillScreenTest, EnterInTheBillNumberShowsTheBill)
{
    const QString bill = settled(QStringLiteral("A1"));
    ReopenBillScreen s;
    s.numberBox()->setText(bill);
    QTest::keyClick(s.numberBox(), Qt::Key_Return);
    EXPECT_EQ(s.grid()->rowCount(), 2);
    EXPECT_EQ(s.methodBox()->text(), QStringLiteral("现金结帐"));
    EXPECT_EQ(count(QStringLiteral("ftxhhzb"), QStringLiteral("reallsh = '%1'").arg(bill)), 1);
}

}
