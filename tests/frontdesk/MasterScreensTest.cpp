/*
 * Drives the register screens for tables, charge items, waiters and credit units as a user would,
 * and checks the grid cells against the rows stored in the test database. Each test creates its
 * PromptScope before its screen, so that messages, beeps, answers and typed inputs go through a
 * script the test can read and fill. The first three tests write cell text straight into the grid
 * through type(). The last two send key events to whichever widget has the focus, so the cell
 * editors take part, and they need an active window for that.
 */
#include "frontdesk/ui/ChargeItemsScreen.h"
#include "frontdesk/ui/TableSetupScreen.h"
#include "frontdesk/ui/WaitersScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include "core/db/Query.h"
#include "core/ui/DataGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>

namespace {

using db::Query;

class MasterScreensTest : public DbTest {
protected:
    // The base SetUp must come first, because the insert already uses the server connection. The
    // row it stores is the table type that TableSetupScreen offers in its type box.
    void SetUp() override
    {
        DbTest::SetUp();
        Query(server(), QStringLiteral("insert into ftlxb(ftlx) values('大厅')")).exec();
    }
    // Makes the cell current and then sets its text, without opening an editor or sending a key.
    // The cell must already hold an item, since item() returns null for an empty one and the
    // result is used at once.
    static void type(QTableWidget *g, int row, int col, const QString &text)
    {
        g->setCurrentCell(row, col);
        g->item(row, col)->setText(text);
    }
    // Asks the database rather than the grid, which also shows rows not yet stored. The table name
    // is joined into the statement as it is, so pass a literal.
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
    // With no letter chosen, the names are built from number and type alone. The range 1 to 3
    // includes both ends, and the blank row the screen began with is gone afterwards: three rows,
    // not four.
    s.generate();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("设置成功！"));
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->item(1, TableSetupScreen::ColFjmc)->text(), QStringLiteral("2 大厅"));

    // A new row repeating a number is refused and stays for correction.
    s.addRow();
    // Row indexes start at 0, so this is the fourth row; its number 2 is already taken by the row
    // at index 1.
    type(g, 3, TableSetupScreen::ColFjh, QStringLiteral("2"));
    type(g, 3, TableSetupScreen::ColFjmc, QStringLiteral("2 包厢"));
    EXPECT_FALSE(s.saveCurrent());
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("餐台号相同不能保存！"));
    type(g, 3, TableSetupScreen::ColFjh, QStringLiteral("4"));
    EXPECT_TRUE(s.saveCurrent());
    // The test typed neither of these cells, so both values come from the screen itself.
    EXPECT_EQ(g->item(3, TableSetupScreen::ColXh)->text(), QStringLiteral("4"));
    EXPECT_EQ(g->item(3, TableSetupScreen::ColEdrs)->text(), QStringLiteral("4"));

    // The room-fee box is stored at once.
    g->item(0, TableSetupScreen::ColSfjf)->setCheckState(Qt::Checked);
    // Read back with no saveCurrent() after the tick, which is what proves that the tick alone
    // stores the value.
    Query q(server(), QStringLiteral("select sfjf from ftb where fjh='1'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.boolean(QStringLiteral("sfjf")));

    g->setCurrentCell(1, TableSetupScreen::ColFjh);
    // The answer has to be queued before the call, because deleteCurrent() asks its question while
    // it runs. The row it deletes is the current one, chosen just above.
    prompt->answers = {true};
    s.deleteCurrent();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要删除餐台名称为：2 大厅吗？"));
    ASSERT_EQ(g->rowCount(), 3);
    // The row numbered 4 has moved up from index 3 to index 2 and now reads 3, so a deletion
    // leaves no gap in the numbers.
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
    // The code comes from the first letters of the name's pinyin, hong cha giving HC; like the
    // 0.00 below, it was not typed.
    EXPECT_EQ(g->item(0, ChargeItemsScreen::ColPyjsm)->text(), QStringLiteral("HC"));
    EXPECT_EQ(g->item(0, ChargeItemsScreen::ColCbdj)->text(), QStringLiteral("0.00"));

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
    // The duplicate row is dropped here, down from two rows to one, whereas the table register
    // keeps a refused row for correction.
    EXPECT_EQ(g->rowCount(), 1);

    // A new row missing its small class stops the save without a word and
    // stays for the user to finish, the focus on the empty cell.
    s.addRow();
    // Earlier messages are cleared so that the empty list below can only mean that this save said
    // nothing.
    prompt->shown.clear();
    type(g, 1, ChargeItemsScreen::ColXmmc, QStringLiteral("绿茶"));
    type(g, 1, ChargeItemsScreen::ColDl, QStringLiteral("吧台"));
    type(g, 1, ChargeItemsScreen::ColDw, QStringLiteral("壶"));
    type(g, 1, ChargeItemsScreen::ColYhhdj, QStringLiteral("12"));
    s.button(QStringLiteral("保存"))->click();
    EXPECT_TRUE(prompt->shown.isEmpty());
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->item(1, ChargeItemsScreen::ColXmmc)->text(), QStringLiteral("绿茶"));
    EXPECT_EQ(g->item(1, ChargeItemsScreen::ColYhhdj)->text(), QStringLiteral("12"));
    // The last type() left the cursor in ColYhhdj, so finding it in ColXl shows that the save
    // moved it to the empty cell.
    EXPECT_EQ(g->currentRow(), 1);
    EXPECT_EQ(g->currentColumn(), int(ChargeItemsScreen::ColXl));
    // Still the first tea alone: the unfinished row is on the screen but not in the table.
    EXPECT_EQ(count("sfxmb"), 1);
    type(g, 1, ChargeItemsScreen::ColXl, QStringLiteral("饮料"));
    s.button(QStringLiteral("保存"))->click();
    EXPECT_EQ(count("sfxmb"), 2);
    EXPECT_EQ(g->item(1, ChargeItemsScreen::ColPyjsm)->text(), QStringLiteral("LC"));

    // findByName() asks for the name, so the input is queued first; no item called 白茶 exists.
    prompt->inputs = {QStringLiteral("白茶")};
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
    // The key goes to the grid itself, not to an open editor, so the grid's own key handling is
    // under test.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(g, &letter);
    EXPECT_EQ(prompt->beeps, 1);
    g->setCurrentCell(0, CreditUnitsScreen::ColBz);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(g, &enter);
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->currentColumn(), int(CreditUnitsScreen::ColDwbh));
    // The test never typed a value here, so 10 is what the screen supplied, and the refused letter
    // has not altered it.
    EXPECT_EQ(g->item(0, CreditUnitsScreen::ColZkd)->text(), QStringLiteral("10"));
}

} // namespace

namespace {
// Lives at namespace scope because a Qt message handler is a plain function pointer and cannot
// capture a local list.
QStringList g_warnings;
// Keeps warnings and worse, and passes nothing on to the previous handler, so messages are not
// printed while it is installed.
void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtDebugMsg && type != QtInfoMsg) g_warnings << text;
}

// Types text as a keyboard does, into whatever has the focus.
void typeText(const QString &text)
{
    // The focus is looked up anew for each character, since the first key may open an editor that
    // takes the focus from the grid.
    for (const QChar ch : text) {
        QWidget *to = QApplication::focusWidget();
        ASSERT_TRUE(to);
        // ASCII letters and digits carry their key code, 'a' giving 65 like Qt::Key_A. A space or
        // a Chinese character has key 0 and arrives through the event's text alone.
        QKeyEvent press(QEvent::KeyPress, ch.isLetterOrNumber() && ch.unicode() < 128 ? int(ch.toUpper().unicode()) : 0,
                        Qt::NoModifier, QString(ch));
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(to, &release);
    }
}

void pressEnter()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the queued work of the editors
}
}

// New rows typed with the keyboard alone: no first key lost, and the grid's
// Enter never leaves an editor for the grid to close twice.
TEST_F(MasterScreensTest, TypingNewRowsWithEnterLosesNoKey)
{
    PromptScope prompt;
    TableSetupScreen s;
    s.show();
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    QTableWidget *g = s.grid();
    // Cleared and hooked up after the window is active, so that warnings raised while showing it
    // do not count.
    g_warnings.clear();
    const QtMessageHandler before = qInstallMessageHandler(keepWarning);
    g->setFocus(); // a fresh register starts on a new row
    const QStringList numbers{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")};
    for (int i = 0; i < numbers.size(); ++i) {
        ASSERT_EQ(g->currentRow(), g->rowCount() - 1);
        typeText(numbers[i]);
        pressEnter();
        typeText(numbers[i] + QStringLiteral(" 药膳汤"));
        // Enter through the rest of the row; at its end the row is stored and a new one begins.
        for (int presses = 0; presses < 12 && g->rowCount() == i + 1; ++presses) pressEnter();
        // After pass i there are i + 1 stored rows and one new blank row, so the first pass must
        // end with 2. The limit of 12 presses above keeps a row that refuses to be stored from
        // looping forever.
        ASSERT_EQ(g->rowCount(), i + 2) << qPrintable(prompt->lastMessage());
    }
    qInstallMessageHandler(before);
    EXPECT_TRUE(g_warnings.isEmpty()) << qPrintable(g_warnings.join(u'\n'));
    QStringList names;
    // The blank last row is not stored, so exactly three names come back, in the order they were
    // entered.
    Query q(server(), QStringLiteral("select fjmc from ftb order by iid"));
    q.exec();
    while (q.next()) names << q.text(QStringLiteral("fjmc"));
    EXPECT_EQ(names, (QStringList{QStringLiteral("A1 药膳汤"), QStringLiteral("A2 药膳汤"), QStringLiteral("A3 药膳汤")}));
}

// A name typed into a register's cell reads whole once Enter has moved on to
// the next cell, though that cell's editor is open: in a text column, in a
// drop-down column, and in a unit's name.
TEST_F(MasterScreensTest, ATypedNameReadsWholeAfterEnter)
{
    struct Case {
        const char *what;
        // Returns a new screen that the caller owns; the loop hands it to a unique_ptr, so one
        // screen is gone before the next is shown.
        std::function<MasterGridScreen *()> make;
        int column;
        const char *text;
    };
    const Case cases[] = {
        {"charge item class", [] { return new ChargeItemsScreen; }, ChargeItemsScreen::ColDl, "推拿按摩理疗保健大类"},
        {"waiter name", [] { return new WaitersScreen; }, WaitersScreen::ColYgxm, "欧阳推拿技师长名字"},
        {"credit unit name", [] { return new CreditUnitsScreen; }, CreditUnitsScreen::ColDwmc, "城东推拿养生会所有限公司"},
    };
    PromptScope prompt;
    DataGrid::keepEveryGridSized(*qApp);
    for (const Case &c : cases) {
        const std::unique_ptr<MasterGridScreen> s(c.make());
        s->show();
        s->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(s.get()));
        QTableWidget *g = s->grid();
        g->setFocus();
        g->setCurrentCell(0, c.column);
        QCoreApplication::processEvents();
        const QString text = QString::fromUtf8(c.text);
        typeText(text);
        pressEnter();
        QCoreApplication::processEvents();
        // Enter must have left the column, or the checks below would read a cell still being
        // edited.
        ASSERT_NE(g->currentColumn(), c.column) << c.what;
        EXPECT_EQ(g->item(0, c.column)->text(), text) << c.what;
        // The column must be at least as wide as the whole name in the grid's font, so that
        // nothing is cut off.
        EXPECT_GE(g->columnWidth(c.column), g->fontMetrics().horizontalAdvance(text)) << c.what;
    }
}
