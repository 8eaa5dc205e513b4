/*
 * Runs the charge-item query screen and the price-change screen against a test database, with no
 * user at the keyboard. Items are stored through ChargeItems, the screens' own widgets are filled
 * in, and then an action is called directly. PromptScope supplies the answers and file names that
 * dialogs would ask for and records what was shown, so it is created before the screen acts.
 */
#include "frontdesk/ChargeItems.h"
#include "frontdesk/ui/ChargeItemQueryScreen.h"
#include "frontdesk/ui/PriceChangeScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include "core/db/Query.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace {

using db::Query;

class ItemListScreensTest : public DbTest {
protected:
    void add(const char *name, const char *price, bool stock)
    {
        ChargeItemRow r;
        r.xmmc = QString::fromUtf8(name);
        r.dl = QStringLiteral("吧台");
        r.xl = QStringLiteral("饮料");
        r.dw = QStringLiteral("壶");
        r.cbdj = Money::parse(QString::fromUtf8(price));
        r.yhhdj = r.cbdj;
        r.Sfcykc = stock;
        // An ASSERT leaves only this helper, so a refused save marks the test as failed but the
        // test body still goes on.
        ASSERT_FALSE(ChargeItems::save(server(), r));
    }
    qint64 count(const char *table)
    {
        Query q(server(), QStringLiteral("select count(*) as n from ") + QString::fromLatin1(table));
        q.exec();
        return db::scalarInt(q);
    }
};

TEST_F(ItemListScreensTest, QueryExportsAndDeletesWithStock)
{
    PromptScope prompt;
    ChargeItemQueryScreen s;
    s.nameBox()->setText(QStringLiteral("无此项"));
    s.exportList();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有查询到您需要的数据！"));
    EXPECT_TRUE(prompt->shown.size() == 1); // no save dialog

    add("红茶", "12.5", true);
    Query(server(), QStringLiteral("update cpkcb set Kcsl = 3")).exec();
    s.nameBox()->clear();
    const QString file = folder->file(QStringLiteral("items"));
    prompt->files = {file};
    s.exportList();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("数据已经导出"));
    EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(".xls")));

    s.grid()->setCurrentCell(0, 1);
    // Deleting asks twice while stock is held: the first answer agrees, the second declines the
    // stock question, and the item must stay.
    prompt->answers = {true, false};
    s.deleteCurrent();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("项目名称为： 红茶还有库存数量，您确定要删除吗？"));
    EXPECT_EQ(count("sfxmb"), 1);
    prompt->answers = {true, true};
    s.deleteCurrent();
    EXPECT_EQ(count("sfxmb"), 0);
    EXPECT_EQ(count("cpkcb"), 0);
}

TEST_F(ItemListScreensTest, PriceChangeNeedsThePercentOfItsDirection)
{
    PromptScope prompt;
    add("红茶", "12.5", false);
    PriceChangeScreen s;
    ASSERT_TRUE(s.search());
    s.downButton()->setChecked(true);
    EXPECT_FALSE(s.upBox()->isEnabled());
    s.apply();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("下调百分比不能为空！"));
    s.upButton()->setChecked(true);
    s.upBox()->setText(QStringLiteral("10"));
    // 12.5 raised by 10 percent is 13.75, which column 6 shows rounded to 14.00, while column 5
    // keeps 12.50.
    s.apply();
    EXPECT_EQ(s.grid()->item(0, 6)->text(), QStringLiteral("14.00"));
    EXPECT_EQ(s.grid()->item(0, 5)->text(), QStringLiteral("12.50"));
}

} // namespace
