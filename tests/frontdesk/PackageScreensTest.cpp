/*
 * Drives the package editor and the package list screen through their widgets against a test
 * database, with queued answers in place of a user. Each test starts with one stored charge item
 * priced 10, so row 0 of an unfiltered item grid is that item. The first test runs the editor
 * through a dialog runner and follows the stored package through the list to its deletion. The
 * other two show the dialog as a real window, because clicks, keys and focus depend on an active
 * one.
 */
#include "frontdesk/ChargeItems.h"
#include "frontdesk/Packages.h"
#include "frontdesk/ui/PackageEditorDialog.h"
#include "frontdesk/ui/PackagesScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include "core/ui/Prompt.h"

#include <QApplication>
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
        // A runner set by a test captures locals of the test body by reference, and those are gone
        // by now; clearing it keeps a later dialog from calling into them.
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
        // A failed ASSERT leaves only this lambda, not the test; it keeps item(0, column) from
        // being read in an empty grid.
        ASSERT_GT(grid->rowCount(), 0);
        EXPECT_EQ(grid->item(0, column)->text(), QString::fromLatin1(shown));
        EXPECT_EQ(grid->item(0, column)->data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
    };
    setDialogRunner([&](QDialog &d) {
        // The cast holds only while the package editor is the dialog that reaches this runner.
        auto &e = static_cast<PackageEditorDialog &>(d);
        e.nameBox()->setText(QStringLiteral("下午茶"));
        e.searchBox()->setText(QStringLiteral("H"));
        EXPECT_EQ(e.itemGrid()->rowCount(), 1);
        expectMoney(e.itemGrid(), 2, "10.00");
        e.takePrice();
        // The price box takes the plain amount, 10, while the grid shows the same value padded to
        // 10.00.
        EXPECT_EQ(e.priceBox()->text(), QStringLiteral("10"));
        // addCurrent asks during the call, so the answer must be queued first. The price equals
        // the item's own 10, which brings up the question, and true carries on.
        prompt->answers = {true};
        e.addCurrent();
        EXPECT_EQ(prompt->shown.last().text, QStringLiteral("套餐里的项目单价和原来的单价一样，您还要继续设置吗？"));
        EXPECT_EQ(e.packageGrid()->rowCount(), 1);
        expectMoney(e.packageGrid(), 2, "10.00");
        EXPECT_TRUE(e.priceBox()->text().isEmpty());
        // addCurrent has already stored the item, so leaving with Rejected does not undo it and
        // the list still finds the package.
        return int(QDialog::Rejected);
    });
    s.openEditor();
    ASSERT_EQ(s.packageGrid()->rowCount(), 1);
    s.showItems(0);
    EXPECT_EQ(s.itemGrid()->item(0, 0)->text(), QStringLiteral("红茶"));
    expectMoney(s.itemGrid(), 3, "10.00");
    // No commission was typed in the editor, so it is stored as zero.
    expectMoney(s.packageGrid(), 2, "0.00");

    // Both deletions act on the grid's current row and ask first: select the row, queue the yes,
    // then call.
    s.itemGrid()->setCurrentCell(0, 0);
    prompt->answers = {true};
    s.deleteItem();
    EXPECT_EQ(s.itemGrid()->rowCount(), 0);
    s.packageGrid()->setCurrentCell(0, 0);
    prompt->answers = {true};
    s.deletePackage();
    EXPECT_EQ(s.packageGrid()->rowCount(), 0);
}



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
        // The click lands near the right edge, past the text. If it only placed the cursor there,
        // typing 2 would give 12 in the quantity and 102 in the price.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
        QTest::keyClicks(box, QStringLiteral("2"));
        EXPECT_EQ(box->text(), QStringLiteral("2"));
    }
}

// Text pasted past the key filters is refused at save, naming its box, with
// the focus in it; nothing is stored.
TEST_F(PackageScreensTest, EditorRefusesPastedNumbersNamingTheBox)
{
    PromptScope prompt;
    PackageEditorDialog d;
    d.show();
    d.activateWindow();
    // QApplication::focusWidget() reports nothing without an active window, so the focus check
    // below relies on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.nameBox()->setText(QStringLiteral("A套餐"));
    d.itemGrid()->setCurrentCell(0, 0);
    const struct {
        QLineEdit *box;
        const char *text, *message;
    } cases[] = {{d.priceBox(), "-10", "套餐单价不能小于0！"},
                 {d.quantityBox(), "-1", "数量不能小于0！"},
                 {d.personsBox(), "1e2", "人数“1e2”不是有效的数值！"},
                 {d.commissionBox(), "100.005", "提成金额最多两位小数！"}};
    // Valid values go back into the four boxes before each case, so the one overwritten next is
    // the only one that can be refused.
    for (const auto &c : cases) {
        d.priceBox()->setText(QStringLiteral("8"));
        d.quantityBox()->setText(QStringLiteral("1"));
        d.personsBox()->setText(QStringLiteral("2"));
        d.commissionBox()->setText(QStringLiteral("5"));
        // setText bypasses validators and key handling, so it puts in what a paste could.
        c.box->setText(QString::fromUtf8(c.text));
        d.addCurrent();
        EXPECT_EQ(prompt->lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(QApplication::focusWidget(), c.box) << c.message;
        EXPECT_TRUE(Packages::list(server()).isEmpty()) << c.message;
    }
}

} // namespace
