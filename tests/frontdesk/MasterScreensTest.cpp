#include "frontdesk/ui/ChargeItemsScreen.h"
#include "frontdesk/ui/TableSetupScreen.h"
#include "frontdesk/ui/WaitersScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include "core/db/Query.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using db::Query;

class MasterScreensTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Query(server(), QStringLiteral("insert into ftlxb(ftlx) values('大厅')")).exec();
    }
    static void type(QTableWidget *g, int row, int col, const QString &text)
    {
        g->setCurrentCell(row, col);
        g->item(row, col)->setText(text);
    }
    qint64 count(const char *table)
    {
        Query q(server(), QStringLiteral("select count(*) as n from ") + QString::fromLatin1(table));
        q.exec();
        return db::scalarInt(q);
    }
};

TEST_F(MasterScreensTest, TableSetupGeneratesEditsAndDeletes)
{
    PromptScope prompt;
    TableSetupScreen s;
    QTableWidget *g = s.grid();
    EXPECT_EQ(s.typeBox()->currentText(), QStringLiteral("大厅"));
    EXPECT_EQ(s.letterBox()->currentIndex(), -1);
    ASSERT_EQ(g->rowCount(), 1); // an empty register starts a new row

    s.fromBox()->setText(QStringLiteral("1"));
    s.toBox()->setText(QStringLiteral("3"));
    s.generate();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("设置成功！"));
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->item(1, TableSetupScreen::ColFjmc)->text(), QStringLiteral("2 大厅"));

    // A new row repeating a number is refused and stays for correction.
    s.addRow();
    type(g, 3, TableSetupScreen::ColFjh, QStringLiteral("2"));
    type(g, 3, TableSetupScreen::ColFjmc, QStringLiteral("2 包厢"));
    EXPECT_FALSE(s.saveCurrent());
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("餐台号相同不能保存！"));
    type(g, 3, TableSetupScreen::ColFjh, QStringLiteral("4"));
    EXPECT_TRUE(s.saveCurrent());
    EXPECT_EQ(g->item(3, TableSetupScreen::ColXh)->text(), QStringLiteral("4"));
    EXPECT_EQ(g->item(3, TableSetupScreen::ColEdrs)->text(), QStringLiteral("4"));

    // The room-fee box is stored at once.
    g->item(0, TableSetupScreen::ColSfjf)->setCheckState(Qt::Checked);
    Query q(server(), QStringLiteral("select sfjf from ftb where fjh='1'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.boolean(QStringLiteral("sfjf")));

    g->setCurrentCell(1, TableSetupScreen::ColFjh);
    prompt->answers = {true};
    s.deleteCurrent();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要删除餐台名称为：2 大厅吗？"));
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->item(2, TableSetupScreen::ColXh)->text(), QStringLiteral("3"));

    prompt->answers = {true};
    s.clearAll();
    EXPECT_EQ(count("ftb"), 0);
}

TEST_F(MasterScreensTest, RefusedSaveCancelsTheRowsChanges)
{
    PromptScope prompt;
    ChargeItemsScreen s;
    QTableWidget *g = s.grid();
    ASSERT_EQ(g->rowCount(), 1);
    type(g, 0, ChargeItemsScreen::ColXmmc, QStringLiteral("红茶"));
    type(g, 0, ChargeItemsScreen::ColDl, QStringLiteral("吧台"));
    type(g, 0, ChargeItemsScreen::ColXl, QStringLiteral("饮料"));
    type(g, 0, ChargeItemsScreen::ColDw, QStringLiteral("壶"));
    EXPECT_TRUE(s.saveCurrent(true));
    EXPECT_EQ(g->item(0, ChargeItemsScreen::ColPyjsm)->text(), QStringLiteral("HC"));
    EXPECT_EQ(g->item(0, ChargeItemsScreen::ColCbdj)->text(), QStringLiteral("0"));

    // Ticking stock tracking stores it and opens the stock row.
    g->item(0, ChargeItemsScreen::ColSfcykc)->setCheckState(Qt::Checked);
    EXPECT_EQ(count("cpkcb"), 1);

    s.addRow();
    type(g, 1, ChargeItemsScreen::ColXmmc, QStringLiteral("红茶"));
    type(g, 1, ChargeItemsScreen::ColDl, QStringLiteral("吧台"));
    type(g, 1, ChargeItemsScreen::ColXl, QStringLiteral("饮料"));
    type(g, 1, ChargeItemsScreen::ColDw, QStringLiteral("壶"));
    EXPECT_FALSE(s.saveCurrent(true));
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("项目名称相同不能保存！"));
    EXPECT_EQ(g->rowCount(), 1);

    prompt->inputs = {QStringLiteral("绿茶")};
    s.findByName();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有找到您需要的记录,请重新输入完整的项目名称"));
}

TEST_F(MasterScreensTest, CreditUnitEnterInRemarkStartsANewUnit)
{
    PromptScope prompt;
    CreditUnitsScreen s;
    QTableWidget *g = s.grid();
    type(g, 0, CreditUnitsScreen::ColDwbh, QStringLiteral("D01"));
    type(g, 0, CreditUnitsScreen::ColDwmc, QStringLiteral("某公司"));
    g->setCurrentCell(0, CreditUnitsScreen::ColZkd);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(g, &letter);
    EXPECT_EQ(prompt->beeps, 1);
    g->setCurrentCell(0, CreditUnitsScreen::ColBz);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(g, &enter);
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->currentColumn(), int(CreditUnitsScreen::ColDwbh));
    EXPECT_EQ(g->item(0, CreditUnitsScreen::ColZkd)->text(), QStringLiteral("10"));
}

} // namespace
