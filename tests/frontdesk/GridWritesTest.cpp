/*
 * Drives the master-data screens cell by cell while a second database connection plays another
 * workstation. SetUp stores one table, charge item, waiter and credit unit, so row 0 is the row
 * under test in each grid. A test opens a screen, which loads the row, then changes the database
 * through the other connection and only then edits and saves; that order is what makes the loaded
 * values out of date. Results are read back from the database and from the grid, and refusals from
 * the scripted prompt.
 */
#include "frontdesk/ChargeItems.h"
#include "frontdesk/StaffRegisters.h"
#include "frontdesk/TableSetup.h"
#include "frontdesk/ui/ChargeItemsScreen.h"
#include "frontdesk/ui/TableSetupScreen.h"
#include "frontdesk/ui/WaitersScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include "core/db/Query.h"

#include <QTableWidget>
#include <functional>
#include <memory>

// The master-data grids write only the cells the user changed: a change made
// by another workstation after the grid was loaded survives an edit of
// another column, a table status the user left alone is never written, and a typed
// number that does not read is refused naming its column, storing nothing.
namespace {

using db::Query;

class GridWritesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Opened with the same parameters as server(), so both connections work on one database
        // and a statement run here is seen by the screens' next read.
        other.open(server().params());
        Query(server(), QStringLiteral("insert into ftlxb(ftlx) values('大厅')")).exec();
        // Columns not set below keep the defaults of newRow; the mistyped-number cases later count
        // on 4 for edrs and 20 for bxfy.
        DiningTableRow t = TableSetup::newRow(QStringLiteral("大厅"));
        t.fjh = QStringLiteral("A1");
        t.fjmc = QStringLiteral("A1 大厅");
        ASSERT_FALSE(TableSetup::save(server(), t));
        ChargeItemRow i;
        i.xmmc = QStringLiteral("红茶");
        i.dl = QStringLiteral("吧台");
        i.xl = QStringLiteral("饮料");
        i.dw = QStringLiteral("壶");
        i.cbdj = Money::fromInt(3);
        i.yhhdj = Money::fromInt(8);
        ASSERT_FALSE(ChargeItems::save(server(), i));
        WaiterRow w;
        w.Ygxm = QStringLiteral("张三");
        ASSERT_FALSE(StaffRegisters::save(server(), w));
        CreditUnitRow u;
        u.dwbh = QStringLiteral("D01");
        u.dwmc = QStringLiteral("东方公司");
        ASSERT_FALSE(StaffRegisters::save(server(), u));
    }
    // As the user types into a cell.
    static void type(QTableWidget *g, int row, int col, const QString &text)
    {
        // The row must be current before the text changes, because saveCurrent works on the
        // current row. The cell must already hold an item, as item() returns null for an empty
        // one. setText raises the table's change signal just as an edit by hand does.
        g->setCurrentCell(row, col);
        g->item(row, col)->setText(text);
    }
    // Another workstation's statement.
    void elsewhere(const QString &sql) { Query(other, sql).exec(); }
    // Gives the first column of the first row as text, and keeps a NULL ("NULL") apart from no row
    // at all ("(none)"), so that a failed check shows which of the two it met.
    QString stored(const QString &sql)
    {
        Query q(server(), sql);
        q.exec();
        return q.next() ? (q.isNull(0) ? QStringLiteral("NULL") : q.value(0).toString()) : QStringLiteral("(none)");
    }
    // Like stored(), but read as Money, so the expected text is a plain "30" whatever number of
    // decimals the column delivers.
    QString money(const QString &sql)
    {
        Query q(server(), sql);
        q.exec();
        return q.next() ? (q.isNull(0) ? QStringLiteral("NULL") : q.money(0).toPlainString()) : QStringLiteral("(none)");
    }

    db::Database other{QStringLiteral("other-workstation")};
};

TEST_F(GridWritesTest, TableSetupWritesThePickedStatusNeverTheOneLoaded)
{
    PromptScope prompt;
    TableSetupScreen s;
    QTableWidget *g = s.grid();
    ASSERT_EQ(g->rowCount(), 1);
    EXPECT_TRUE(g->item(0, TableSetupScreen::ColFjzt)->flags() & Qt::ItemIsEditable);

    // Run after the screen has loaded its row: the grid still holds the old status and fee while
    // the database has new ones. Writing the whole loaded row back would free an occupied table
    // and lose its zdlsh.
    elsewhere(QStringLiteral("update ftb set fjzt='占用', zdlsh='XH-1', xhrs=3, bxfy=30 where fjh='A1'"));
    type(g, 0, TableSetupScreen::ColEdrs, QStringLiteral("6"));
    ASSERT_TRUE(s.saveCurrent());
    EXPECT_EQ(stored(QStringLiteral("select edrs from ftb where fjh='A1'")), QStringLiteral("6"));
    EXPECT_EQ(stored(QStringLiteral("select fjzt from ftb where fjh='A1'")), QStringLiteral("占用"));
    EXPECT_EQ(stored(QStringLiteral("select zdlsh from ftb where fjh='A1'")), QStringLiteral("XH-1"));
    EXPECT_EQ(money(QStringLiteral("select bxfy from ftb where fjh='A1'")), QStringLiteral("30"));
    // The grid shows the row as stored now.
    EXPECT_EQ(g->item(0, TableSetupScreen::ColFjzt)->text(), QStringLiteral("占用"));
    // The save reloads the row, so the fee changed elsewhere appears although nobody typed it. The
    // grid shows two decimals, the helper above none.
    EXPECT_EQ(g->item(0, TableSetupScreen::ColBxfy)->text(), QStringLiteral("30.00"));

    // A status the user picks is written, and nothing else he left alone.
    elsewhere(QStringLiteral("update ftb set edrs=4 where fjh='A1'"));
    type(g, 0, TableSetupScreen::ColFjzt, QStringLiteral("预订"));
    ASSERT_TRUE(s.saveCurrent());
    EXPECT_EQ(stored(QStringLiteral("select fjzt from ftb where fjh='A1'")), QStringLiteral("预订"));
    EXPECT_EQ(stored(QStringLiteral("select edrs from ftb where fjh='A1'")), QStringLiteral("4"));
}

TEST_F(GridWritesTest, ChargeItemEditsAndFlagsKeepAPriceChangedElsewhere)
{
    PromptScope prompt;
    ChargeItemsScreen s;
    QTableWidget *g = s.grid();
    ASSERT_EQ(g->rowCount(), 1);

    elsewhere(QStringLiteral("update sfxmb set yhhdj=9, cbdj=4 where xmmc='红茶'"));
    // No saveCurrent follows: ticking the box saves by itself. The price loaded was 8, so finding
    // 9 afterwards shows that the flag went in without the old price.
    g->item(0, ChargeItemsScreen::ColSfcyjf)->setCheckState(Qt::Checked); // stored at once
    EXPECT_EQ(ChargeItems::list(server()).value(0).sfcyjf, true);
    EXPECT_EQ(money(QStringLiteral("select yhhdj from sfxmb")), QStringLiteral("9"));
    EXPECT_EQ(g->item(0, ChargeItemsScreen::ColYhhdj)->text(), QStringLiteral("9.00"));

    // The grid now shows 9 from the reload, so the price is out of date a second time, here for a
    // typed cell saved through saveCurrent.
    elsewhere(QStringLiteral("update sfxmb set yhhdj=10 where xmmc='红茶'"));
    type(g, 0, ChargeItemsScreen::ColDw, QStringLiteral("杯"));
    ASSERT_TRUE(s.saveCurrent(true));
    EXPECT_EQ(stored(QStringLiteral("select dw from sfxmb")), QStringLiteral("杯"));
    EXPECT_EQ(money(QStringLiteral("select yhhdj from sfxmb")), QStringLiteral("10"));

    // Stock tracking opens the stock row at the cost as stored, not as loaded.
    elsewhere(QStringLiteral("update sfxmb set cbdj=5 where xmmc='红茶'"));
    // The grid last read the cost as 4 and the database now has 5. The new cpkcb row must take the
    // 5, and sfxmb must keep it.
    g->item(0, ChargeItemsScreen::ColSfcykc)->setCheckState(Qt::Checked);
    EXPECT_EQ(money(QStringLiteral("select dj from cpkcb where xmmc='红茶'")), QStringLiteral("5"));
    EXPECT_EQ(money(QStringLiteral("select cbdj from sfxmb")), QStringLiteral("5"));
}

// Two workstations change one item's price: the later save is refused with a
// message, storing nothing of the row, and its grid shows the row as stored;
// typed again there, it is saved.
TEST_F(GridWritesTest, AChargeItemCellChangedElsewhereTooIsRefusedAndShownFresh)
{
    PromptScope prompt;
    ChargeItemsScreen s;
    QTableWidget *g = s.grid();
    ASSERT_EQ(g->rowCount(), 1);

    elsewhere(QStringLiteral("update sfxmb set yhhdj=9 where xmmc='红茶'"));
    // The price was loaded as 8, is stored as 9 and typed as 12: the stored value no longer
    // matches the loaded one, so the save is refused. The unit typed next conflicts with nothing,
    // yet it is dropped too, since the row is saved whole or not at all.
    type(g, 0, ChargeItemsScreen::ColYhhdj, QStringLiteral("12"));
    type(g, 0, ChargeItemsScreen::ColDw, QStringLiteral("杯"));
    EXPECT_FALSE(s.saveCurrent());
    EXPECT_EQ(prompt->lastMessage(),
              QStringLiteral("项目红茶刚被其他工作站修改过，不能保存！现在显示的是修改后的内容，请重新修改。"));
    EXPECT_EQ(money(QStringLiteral("select yhhdj from sfxmb")), QStringLiteral("9"));
    EXPECT_EQ(stored(QStringLiteral("select dw from sfxmb")), QStringLiteral("壶"));
    EXPECT_EQ(g->item(0, ChargeItemsScreen::ColYhhdj)->text(), QStringLiteral("9.00"));
    EXPECT_EQ(g->item(0, ChargeItemsScreen::ColDw)->text(), QStringLiteral("壶"));
    EXPECT_TRUE(s.saveCurrent()); // the typed cells went with the refusal

    // The reload made 9 the loaded price, which matches the stored one, so the same 12 now goes
    // through.
    type(g, 0, ChargeItemsScreen::ColYhhdj, QStringLiteral("12"));
    EXPECT_TRUE(s.saveCurrent());
    EXPECT_EQ(money(QStringLiteral("select yhhdj from sfxmb")), QStringLiteral("12"));

    // The logic refuses alike, and gives the row as stored now.
    ChargeItemRow loaded = ChargeItems::list(server()).value(0), mine = loaded;
    elsewhere(QStringLiteral("update sfxmb set cbdj=6 where xmmc='红茶'"));
    mine.cbdj = Money::fromInt(7);
    bool stale = false;
    // The cost was loaded as 3, is stored as 6 and wanted as 7. save returns a message, sets stale
    // to mark this kind of refusal, and overwrites mine with the stored row, so the caller's 7 is
    // gone afterwards.
    EXPECT_TRUE(ChargeItems::save(server(), loaded, mine, &stale));
    EXPECT_TRUE(stale);
    EXPECT_EQ(mine.cbdj.value_or(Money()), Money::fromInt(6));
    EXPECT_EQ(money(QStringLiteral("select cbdj from sfxmb")), QStringLiteral("6"));
}

TEST_F(GridWritesTest, WaiterAndCreditUnitEditsKeepColumnsChangedElsewhere)
{
    PromptScope prompt;
    {
        WaitersScreen s;
        // The updates in this test need no where clause, because SetUp stored a single waiter and
        // a single credit unit.
        elsewhere(QStringLiteral("update fwydjb set lxfs='13900000000'"));
        type(s.grid(), 0, WaitersScreen::ColNl, QStringLiteral("30"));
        ASSERT_TRUE(s.saveCurrent(true));
        EXPECT_EQ(stored(QStringLiteral("select nl from fwydjb")), QStringLiteral("30"));
        EXPECT_EQ(stored(QStringLiteral("select lxfs from fwydjb")), QStringLiteral("13900000000"));
    }
    CreditUnitsScreen s;
    elsewhere(QStringLiteral("update qddwb set zkd=8"));
    type(s.grid(), 0, CreditUnitsScreen::ColBz, QStringLiteral("月结"));
    ASSERT_TRUE(s.saveCurrent(true));
    EXPECT_EQ(stored(QStringLiteral("select bz from qddwb")), QStringLiteral("月结"));
    EXPECT_EQ(stored(QStringLiteral("select zkd from qddwb")).toDouble(), 8.0);
}

TEST_F(GridWritesTest, AMistypedNumberIsRefusedNamingItsColumnAndNothingIsStored)
{
    struct Case {
        // Builds the screen only when its case runs, so each one loads the row afresh; the caller
        // takes ownership of the pointer.
        std::function<MasterGridScreen *()> open;
        int column;
        const char *typed;
        const char *message;
        const char *check; // the stored value, unchanged
        // Written as Money prints it, without trailing zeros, even for columns that hold no
        // amount, since the check converts the stored text through Money.
        const char *before;
    };
    const Case cases[] = {
        {[] { return new ChargeItemsScreen; }, ChargeItemsScreen::ColYhhdj, "1o", "销售单价“1o”不是有效的金额！",
         "select yhhdj from sfxmb", "8"},
        {[] { return new ChargeItemsScreen; }, ChargeItemsScreen::ColCbdj, "nan", "成本单价“nan”不是有效的金额！",
         "select cbdj from sfxmb", "3"},
        {[] { return new ChargeItemsScreen; }, ChargeItemsScreen::ColYgtc, "1,5", "员工提成/元“1,5”不是有效的金额！",
         "select ygtc from sfxmb", "0"},
        {[] { return new TableSetupScreen; }, TableSetupScreen::ColBxfy, "1o", "每小时包厢费“1o”不是有效的金额！",
         "select bxfy from ftb", "20"},
        {[] { return new TableSetupScreen; }, TableSetupScreen::ColEdrs, "6.5", "额定人数“6.5”不是有效的整数！",
         "select edrs from ftb", "4"},
        {[] { return new CreditUnitsScreen; }, CreditUnitsScreen::ColZkd, "nan", "打几折/如7.5“nan”不是有效的数值！",
         "select zkd from qddwb", "10"},
        {[] { return new CreditUnitsScreen; }, CreditUnitsScreen::ColZkd, "75", "折扣必须是0到10之间的数值！",
         "select zkd from qddwb", "10"},
        {[] { return new WaitersScreen; }, WaitersScreen::ColNl, "三十", "年龄“三十”不是有效的整数！",
         "select nl from fwydjb", "0"},
    };
    for (const Case &c : cases) {
        // A new prompt for each case, so lastMessage cannot come from the one before. Being
        // declared ahead of the screen, it is still there while the screen is destroyed.
        PromptScope prompt;
        std::unique_ptr<MasterGridScreen> s(c.open());
        type(s->grid(), 0, c.column, QString::fromUtf8(c.typed));
        EXPECT_FALSE(s->saveCurrent(true)) << c.typed;
        EXPECT_EQ(prompt->lastMessage(), QString::fromUtf8(c.message)) << c.typed;
        const QString v = stored(QString::fromUtf8(c.check));
        EXPECT_EQ(Money::fromDbText(v).toPlainString(), QString::fromUtf8(c.before)) << c.check << " " << v.toStdString();
        // Looks at the raw text because two cases expect 0 and the comparison above sees the value
        // only after its conversion to Money; a column turned NULL has to fail here by itself.
        EXPECT_NE(v, QStringLiteral("NULL")) << c.check;
    }
}

} // namespace
