#include "frontdesk/ChargeItems.h"
#include "frontdesk/ui/PackageEditorDialog.h"
#include "frontdesk/ui/PackagesScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include "core/ui/Prompt.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace {

class PackageScreensTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ChargeItemRow r;
        r.xmmc = QStringLiteral("红茶");
        r.dl = QStringLiteral("吧台");
        r.xl = QStringLiteral("饮料");
        r.dw = QStringLiteral("壶");
        r.yhhdj = Money::parse(QStringLiteral("10"));
        ASSERT_FALSE(ChargeItems::save(server(), r));
    }
    void TearDown() override
    {
        setDialogRunner({});
        DbTest::TearDown();
    }
};

TEST_F(PackageScreensTest, EditorBuildsAPackageTheListShowsAndDeletes)
{
    PromptScope prompt;
    PackagesScreen s;
    // Prices and the commission show as money in every grid: to the fen, right-aligned.
    auto expectMoney = [](QTableWidget *grid, int column, const char *shown) {
        SCOPED_TRACE(column);
        ASSERT_GT(grid->rowCount(), 0);
        EXPECT_EQ(grid->item(0, column)->text(), QString::fromLatin1(shown));
        EXPECT_EQ(grid->item(0, column)->data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
    };
    setDialogRunner([&](QDialog &d) {
        auto &e = static_cast<PackageEditorDialog &>(d);
        e.nameBox()->setText(QStringLiteral("下午茶"));
        e.searchBox()->setText(QStringLiteral("H"));
        EXPECT_EQ(e.itemGrid()->rowCount(), 1);
        expectMoney(e.itemGrid(), 2, "10.00");
        e.takePrice();
        EXPECT_EQ(e.priceBox()->text(), QStringLiteral("10"));
        prompt->answers = {true};
        e.addCurrent();
        EXPECT_EQ(prompt->shown.last().text, QStringLiteral("套餐里的项目单价和原来的单价一样，您还要继续设置吗？"));
        EXPECT_EQ(e.packageGrid()->rowCount(), 1);
        expectMoney(e.packageGrid(), 2, "10.00");
        EXPECT_TRUE(e.priceBox()->text().isEmpty());
        return int(QDialog::Rejected);
    });
    s.openEditor();
    ASSERT_EQ(s.packageGrid()->rowCount(), 1);
    s.showItems(0);
    EXPECT_EQ(s.itemGrid()->item(0, 0)->text(), QStringLiteral("红茶"));
    expectMoney(s.itemGrid(), 3, "10.00");
    expectMoney(s.packageGrid(), 2, "0.00");

    s.itemGrid()->setCurrentCell(0, 0);
    prompt->answers = {true};
    s.deleteItem();
    EXPECT_EQ(s.itemGrid()->rowCount(), 0);
    s.packageGrid()->setCurrentCell(0, 0);
    prompt->answers = {true};
    s.deletePackage();
    EXPECT_EQ(s.packageGrid()->rowCount(), 0);
}

} // namespace

// 新增套餐: a click into the quantity's "1", or into the price the item put
// there, and a typed number replaces it.
TEST_F(PackageScreensTest, EditorNumbersAreReplacedByWhatIsTyped)
{
    PromptScope prompt;
    PackageEditorDialog d;
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.itemGrid()->setCurrentCell(0, 0);
    d.takePrice();
    ASSERT_EQ(d.priceBox()->text(), QStringLiteral("10"));
    for (QLineEdit *box : {d.quantityBox(), d.priceBox()}) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
        QTest::keyClicks(box, QStringLiteral("2"));
        EXPECT_EQ(box->text(), QStringLiteral("2"));
    }
}
