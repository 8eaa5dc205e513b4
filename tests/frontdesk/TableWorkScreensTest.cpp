/*
 * Drives the table move, cashier and discount screens through their own widgets and checks both
 * what they show and what they leave in the database. Questions and messages go to a scripted
 * prompt: a test queues its answers, triggers an action, then reads the texts shown. The checkout
 * dialog and the board are replaced by callbacks, so a test sees the bill handed over and counts
 * the refreshes. Changes by other workstations are played by writing to the database, or by a
 * second connection, between two actions of the open screen, which makes the order of steps within
 * a test matter.
 */
#include "TableWorkFixture.h"
#include "frontdesk/BoardRefresh.h"
#include "frontdesk/CheckoutHandOver.h"
#include "frontdesk/FrontCashier.h"
#include "frontdesk/ui/CashierDiscountDialog.h"
#include "frontdesk/ui/FrontCashierScreen.h"
#include "frontdesk/ui/TableMoveScreen.h"
#include "support/ScriptedPrompt.h"

#include "core/Session.h"
#include "core/Workstation.h"
#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>

using db::Query;
using namespace TableWork;

namespace {

// The starting board for each test: 101 holds two lines worth 10 + 16 = 26, 102 one return worth
// -2, 103 is occupied without lines and 201 is free. Expected row indexes, totals and messages
// below all rest on this data.
class TableWorkScreensTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        addTable(server(), {QStringLiteral("101"), QStringLiteral("占用"), 2});
        addTable(server(), {QStringLiteral("102"), QStringLiteral("占用"), 3});
        addTable(server(), {QStringLiteral("103")});
        addTable(server(), {QStringLiteral("201"), QStringLiteral("空闲")});
        addLine(server(), QStringLiteral("101"), QStringLiteral("红茶"), 1, QStringLiteral("10"));
        addLine(server(), QStringLiteral("101"), QStringLiteral("绿茶"), 2, QStringLiteral("8"));
        addLine(server(), QStringLiteral("102"), QStringLiteral("米饭"), -1, QStringLiteral("2"));
        // The callback captures the fixture, so it must not outlive the test; TearDown() takes it
        // out again.
        BoardRefresh::set([this] { ++boardRefreshes; });
    }
    void TearDown() override
    {
        // These callbacks are kept outside the fixture, and those set by the tests capture locals
        // by reference. Emptying them here keeps a later test from calling into objects that are
        // gone.
        BoardRefresh::set({});
        setCheckoutDialog({});
        setDialogRunner({});
        DbTest::TearDown();
    }
    static QStringList column(QTableWidget *g, int c)
    {
        // Reads the texts from top to bottom, so comparisons check row order as well as content.
        // Every cell of the column must have an item, since item() gives null for an empty cell.
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r) out << g->item(r, c)->text();
        return out;
    }
    static QStringList items(QComboBox *c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    }
    // Googletest builds a new fixture for each test, so the count starts from 0 every time.
    int boardRefreshes = 0;
};

TEST_F(TableWorkScreensTest, MergeScreenMergesTheChosenTablesAndRefreshesTheBoardWhenClosed)
{
    PromptScope prompt;
    auto *s = new TableMoveScreen(TableMoveScreen::Kind::Merge);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("合并餐台"));
    EXPECT_EQ(items(s->firstList()), (QStringList{"101 大厅", "102 大厅", "103 大厅"}));
    // Merging works between two open tables, so both lists offer the same occupied ones and 201 is
    // in neither.
    EXPECT_EQ(items(s->secondList()), items(s->firstList()));

    s->actionButton()->click(); // nothing chosen: nothing happens
    EXPECT_TRUE(prompt->shown.isEmpty());

    s->firstList()->setCurrentIndex(0);
    EXPECT_EQ(s->totalCaption()->text(), QStringLiteral("合计金额："));
    // 1 × 10 + 2 × 8 = 26, the two lines of 101.
    EXPECT_EQ(s->totalValue()->text(), QStringLiteral("26.00"));
    EXPECT_EQ(column(s->lineGrid(), 1), (QStringList{"红茶", "绿茶"}));
    EXPECT_EQ(column(s->lineGrid(), 5), (QStringList{"10.00", "16.00"})); // to the fen, as printed
    EXPECT_EQ(s->lineGrid()->item(0, 5)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));

    // Index 0 is 101 in both lists. The refusal comes without a question, as no answer has been
    // queued yet.
    s->secondList()->setCurrentIndex(0);
    s->actionButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("两个餐台号相同不能合并！"));

    s->secondList()->setCurrentIndex(1);
    // The answer No: the question stays the last text shown, with no result message after it, and
    // 101 keeps its two lines.
    prompt->answers = {false};
    s->actionButton()->click();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要合并餐台吗？"));
    EXPECT_EQ(lineCount(server(), QStringLiteral("101")), 2);

    prompt->answers = {true};
    s->actionButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("合并餐台成功！"));
    // The first table is merged into the second: the two lines of 101 join the one of 102, which
    // makes 3, and 101 becomes free.
    EXPECT_EQ(lineCount(server(), QStringLiteral("102")), 3);
    EXPECT_EQ(status(server(), QStringLiteral("101")), QStringLiteral("空闲"));
    // A successful merge also clears the choice, the lines and the caption, so the next merge has
    // to start from a new selection.
    EXPECT_EQ(s->firstList()->currentIndex(), -1);
    EXPECT_EQ(s->secondList()->currentIndex(), -1);
    EXPECT_EQ(s->lineGrid()->rowCount(), 0);
    EXPECT_TRUE(s->totalCaption()->text().isEmpty());
    // The lists follow the board: 101, freed by the merge, is offered no more.
    EXPECT_EQ(items(s->firstList()), (QStringList{"102 大厅", "103 大厅"}));
    // A table another workstation freed meanwhile is refused, and the lists read the board again.
    Query(server(), QStringLiteral("update ftb set fjzt='空闲' where fjh='102'")).exec();
    // The screen hasn't read the board since the update, so index 0 is still 102 and index 1 is
    // 103. The question is answered Yes and the refusal comes from the merge, which checks the
    // stored status and not the list.
    s->firstList()->setCurrentIndex(0);
    s->secondList()->setCurrentIndex(1);
    prompt->answers = {true};
    s->actionButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("餐台102 大厅现在是空闲状态，不能合并！"));
    EXPECT_EQ(items(s->firstList()), QStringList{"103 大厅"});

    // Neither the successful merge nor the refused one refreshed the board; closing the screen
    // does it once for all the work done in it.
    EXPECT_EQ(boardRefreshes, 0);
    s->close();
    EXPECT_EQ(boardRefreshes, 1);
}

TEST_F(TableWorkScreensTest, ChangeScreenOffersFreeTablesAndAnswersByWhetherTheTableHadLines)
{
    PromptScope prompt;
    auto *s = new TableMoveScreen(TableMoveScreen::Kind::Change);
    EXPECT_EQ(items(s->secondList()), QStringList{"201 大厅"});

    // Without lines: the tables change places on the board and in the lists.
    s->firstList()->setCurrentIndex(2);
    // First list index 2 is 103, the occupied table without lines, and 201 is the only free one to
    // move to.
    s->secondList()->setCurrentIndex(0);
    prompt->answers = {true};
    s->actionButton()->click();
    // A confirmed change shows two texts, the question and then the result, so the question is the
    // last but one.
    EXPECT_EQ(prompt->shown.at(prompt->shown.size() - 2).text, QStringLiteral("您确定要换台吗？"));
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("换台成功！"));
    EXPECT_EQ(status(server(), QStringLiteral("201")), QStringLiteral("占用"));
    EXPECT_EQ(status(server(), QStringLiteral("103")), QStringLiteral("空闲"));
    // 201 and 103 have traded status, so each now appears in the list where the other was.
    EXPECT_EQ(items(s->firstList()), (QStringList{"101 大厅", "102 大厅", "201 大厅"}));
    EXPECT_EQ(items(s->secondList()), QStringList{"103 大厅"});
    EXPECT_EQ(s->firstList()->currentIndex(), -1);

    // 103 taken by another workstation since: moving 101 there is refused, nothing moves.
    s->firstList()->setCurrentIndex(0);
    // Both choices are made before the update below, so the screen still holds 103 as free when
    // the button is pressed.
    s->secondList()->setCurrentIndex(0);
    Query(server(), QStringLiteral("update ftb set fjzt='占用' where fjh='103'")).exec();
    prompt->answers = {true};
    s->actionButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("餐台103 大厅现在是占用状态，不能换台！"));
    EXPECT_EQ(lineCount(server(), QStringLiteral("101")), 2);
    // The refusal reads the lists again. 201 was taken by the first change and 103 by the other
    // workstation, so no free table is left to offer.
    EXPECT_TRUE(items(s->secondList()).isEmpty());
    s->close();
    EXPECT_EQ(boardRefreshes, 1);

    // With lines the screen is cleared.
    Query(server(), QStringLiteral("update ftb set fjzt='空闲' where fjh='103'")).exec();
    // A new screen reads the board as it is now: 101 with its two lines is first among the
    // occupied tables, and 103, just set free, is the only free one.
    s = new TableMoveScreen(TableMoveScreen::Kind::Change);
    s->firstList()->setCurrentIndex(0);
    s->secondList()->setCurrentIndex(0);
    prompt->answers = {true};
    s->actionButton()->click();
    // The text differs from the 换台成功！ of a table without lines by one character, and that is how
    // the test tells the two outcomes apart.
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("换餐台成功！"));
    EXPECT_EQ(lineCount(server(), QStringLiteral("103")), 2);
    EXPECT_EQ(s->firstList()->currentIndex(), -1);
    EXPECT_EQ(s->lineGrid()->rowCount(), 0);
    s->close();
    // One refresh per closed screen: this is the second screen of the test.
    EXPECT_EQ(boardRefreshes, 2);
}

// Left on the button, the Enter after "换台成功！" ran the change again.
TEST_F(TableWorkScreensTest, AfterAMoveTheNextEnterStartsANewChoice)
{
    PromptScope prompt;
    auto *s = new TableMoveScreen(TableMoveScreen::Kind::Change);
    s->show();
    s->activateWindow();
    // Focus and key presses only behave as for a user once the window is active, so the test stops
    // here if it never becomes so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    s->firstList()->setCurrentIndex(2); // 103, without lines
    s->secondList()->setCurrentIndex(0);
    s->actionButton()->setFocus();
    // One answer is enough for the move. The second Yes is there so that a change started again by
    // the next Enter would be confirmed and show up in the checks below.
    prompt->answers = {true, true};
    QTest::keyClick(s->actionButton(), Qt::Key_Return);
    ASSERT_EQ(prompt->lastMessage(), QStringLiteral("换台成功！"));
    // Counted after the move, so any further question or message raises it.
    const auto shown = prompt->shown.size();
    EXPECT_TRUE(s->firstList()->hasFocus());
    // Sent to whichever widget holds the focus, as a real key press would be, and not to a widget
    // the test picks.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(prompt->shown.size(), shown);
    EXPECT_EQ(status(server(), QStringLiteral("201")), QStringLiteral("占用"));
    s->close();
}

// Enter moves from list to list to the button, and after a move the lists
// are the board's: the moved-to table is occupied, the one left is free.
TEST_F(TableWorkScreensTest, TheMoveListsFollowTheBoardAndEnterGoesThroughThem)
{
    PromptScope prompt;
    auto *s = new TableMoveScreen(TableMoveScreen::Kind::Change);
    s->show();
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    s->firstList()->setCurrentIndex(0);
    s->secondList()->setCurrentIndex(0);
    // The names are taken before the move, because it rebuilds both lists and drops the selection.
    // Here left is 101 大厅 and taken is 201 大厅.
    const QString left = s->firstList()->currentText(), taken = s->secondList()->currentText();
    s->firstList()->setFocus();
    QTest::keyClick(s->firstList(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), s->secondList());
    QTest::keyClick(s->secondList(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), s->actionButton());
    prompt->answers = {true};
    QTest::keyClick(s->actionButton(), Qt::Key_Return);
    // 101 has lines, so this is the message for a table moved with its lines.
    ASSERT_EQ(prompt->lastMessage(), QStringLiteral("换餐台成功！"));
    EXPECT_TRUE(items(s->firstList()).contains(taken));
    EXPECT_FALSE(items(s->firstList()).contains(left));
    EXPECT_TRUE(items(s->secondList()).contains(left));
    EXPECT_FALSE(items(s->secondList()).contains(taken));
    s->close();
}

TEST_F(TableWorkScreensTest, CashierChoosesTablesAndHandsTheBillToTheCheckout)
{
    PromptScope prompt;
    auto *s = new FrontCashierScreen;
    EXPECT_EQ(column(s->candidateGrid(), 0), (QStringList{"101", "102", "103"}));
    EXPECT_EQ(s->totalValue()->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(s->discountButton()->isHidden());

    // Calling the signal emits it as a real double-click would. Row 1 is 102, whose single line is
    // the return of -2.
    s->candidateGrid()->cellDoubleClicked(1, 0);
    EXPECT_EQ(column(s->chosenGrid(), 0), QStringList{"102"});
    EXPECT_EQ(column(s->candidateGrid(), 0), (QStringList{"101", "103"}));
    // A return stands out in red.
    EXPECT_EQ(s->lineGrid()->item(0, 2)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(s->totalValue()->text(), QStringLiteral("-2.00"));

    // The number box is still empty, so Enter asks for a number; the unknown 999 below gets a
    // different message.
    QTest::keyClick(s->numberBox(), Qt::Key_Return);
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请输入餐台号！"));
    QTest::keyClicks(s->numberBox(), QStringLiteral("999"));
    QTest::keyClick(s->numberBox(), Qt::Key_Return);
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有找到此餐台的消费记录！"));
    // setText() replaces whatever the refused number left in the box, where typed keys would be
    // added to it.
    s->numberBox()->setText(QStringLiteral("101"));
    QTest::keyClick(s->numberBox(), Qt::Key_Return);
    // The chosen tables stand in the order of choosing, 102 before 101, while the lines are sorted
    // by table and numbered across the whole bill.
    EXPECT_EQ(column(s->chosenGrid(), 0), (QStringList{"102", "101"}));
    EXPECT_EQ(column(s->lineGrid(), 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(s->lineGrid(), 1), (QStringList{"101", "101", "102"}));
    EXPECT_EQ(s->lineGrid()->item(0, 2)->foreground().color(), QColor(96, 89, 74));
    // 10 + 16 - 2 = 24: the return lowers the sum.
    EXPECT_EQ(s->totalValue()->text(), QStringLiteral("24.00"));

    // Nothing registered yet: the cashier says so.
    s->checkoutButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("结帐功能还没有安装，不能结帐！"));

    QList<CheckoutHandOver> bills;
    // The callback holds this by reference, so the test can change the outcome between two presses
    // without registering another callback.
    CheckoutOutcome answer = CheckoutOutcome::Cancelled;
    setCheckoutDialog([&](QWidget *, const CheckoutHandOver &bill) {
        bills << bill;
        // Stands in for a finished checkout by emptying the work lines and the chosen tables. The
        // screen is expected to find them gone when the dialog closes.
        if (answer == CheckoutOutcome::Settled) {
            Query(server(), QStringLiteral("delete from ftjzmxlsb")).exec();
            Query(server(), QStringLiteral("delete from zbjzfjb")).exec();
        }
        return answer;
    });
    s->checkoutButton()->click();
    ASSERT_EQ(bills.size(), 1);
    // The bill carries the table chosen first, not the lowest number: 102 was chosen before 101.
    EXPECT_EQ(bills[0].tableNumber, QStringLiteral("102"));
    EXPECT_EQ(bills[0].tableName, QStringLiteral("102 大厅"));
    EXPECT_EQ(bills[0].total, Money::fromInt(24));
    EXPECT_EQ(bills[0].workstation, Workstation::id());
    // After a cancelled checkout the total is blank, not 0.00, though the lines are still there.
    EXPECT_TRUE(s->totalValue()->text().isEmpty());

    // F7 right after the dialog closed sums the lines again, as the button does.
    s->show();
    QApplication::setActiveWindow(s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    // Compared after F7 to show that the blank total doesn't make the screen refuse with a
    // message.
    const auto said = prompt->shown.size();
    QTest::keyClick(s->numberBox(), Qt::Key_F7);
    EXPECT_EQ(prompt->shown.size(), said);
    ASSERT_EQ(bills.size(), 2);
    EXPECT_EQ(bills[1].total, Money::fromInt(24));
    // From here the callback clears the work rows, so the third bill is the last one the screen
    // can hand over.
    answer = CheckoutOutcome::Settled;
    QTest::keyClick(s->numberBox(), Qt::Key_F7);
    EXPECT_EQ(bills.size(), 3);
    EXPECT_EQ(s->chosenGrid()->rowCount(), 0);
    EXPECT_EQ(s->lineGrid()->rowCount(), 0);

    // With no work lines neither the button nor F7 opens the dialog.
    s->checkoutButton()->click();
    QTest::keyClick(s->numberBox(), Qt::Key_F7);
    EXPECT_EQ(bills.size(), 3);

    QTest::keyClick(s->numberBox(), Qt::Key_F5);
    // The count covers the whole test: had the checkouts refreshed the board as well, it would be
    // higher than 1.
    EXPECT_EQ(boardRefreshes, 1);
}

// The cashier shows amounts to the fen, right-aligned, as the prints do, and
// hands the checkout the sum as stored.
TEST_F(TableWorkScreensTest, CashierShowsAmountsToTheFen)
{
    PromptScope prompt;
    addLine(server(), QStringLiteral("103"), QStringLiteral("推拿"), 1.5, QStringLiteral("33.33"));
    auto *s = new FrontCashierScreen;
    // Row 2 is 103, which has no line but the one added above: 1.5 × 33.33 = 49.995, shown as
    // 50.00.
    s->candidateGrid()->cellDoubleClicked(2, 0);
    ASSERT_EQ(column(s->chosenGrid(), 0), QStringList{"103"});
    EXPECT_EQ(column(s->lineGrid(), 4), QStringList{"33.33"});
    EXPECT_EQ(column(s->lineGrid(), 5), QStringList{"50.00"});
    // Columns 4 and 5 are the price and the amount; the column number is added to the failure text
    // to tell them apart.
    for (int c : {4, 5})
        EXPECT_EQ(s->lineGrid()->item(0, c)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter)) << c;
    EXPECT_EQ(s->totalValue()->text(), QStringLiteral("50.00"));
    QList<CheckoutHandOver> bills;
    setCheckoutDialog([&](QWidget *, const CheckoutHandOver &bill) {
        bills << bill;
        return CheckoutOutcome::Cancelled;
    });
    s->checkoutButton()->click();
    ASSERT_EQ(bills.size(), 1);
    // The exact sum, half a fen below the 50.00 on the screen. A bill built from the displayed
    // text would fail here.
    EXPECT_EQ(bills[0].total, *Money::parse(QStringLiteral("49.995")));
    s->close();
}

TEST_F(TableWorkScreensTest, CashierUnchoosesByDoubleClickAndRefusesATableTakenElsewhere)
{
    PromptScope prompt;
    auto *s = new FrontCashierScreen;
    s->candidateGrid()->cellDoubleClicked(0, 0);
    // Choosing 101 took it out of the candidates, so row 0 is now 102.
    s->candidateGrid()->cellDoubleClicked(0, 0);
    EXPECT_EQ(column(s->chosenGrid(), 0), (QStringList{"101", "102"}));
    s->chosenGrid()->cellDoubleClicked(0, 0);
    EXPECT_EQ(column(s->chosenGrid(), 0), QStringList{"102"});
    // The table given back goes to the end of the candidates, after 103, and is not sorted in
    // again.
    EXPECT_EQ(column(s->candidateGrid(), 0), (QStringList{"103", "101"}));
    EXPECT_EQ(column(s->lineGrid(), 2), QStringList{"米饭"});
    EXPECT_EQ(s->totalValue()->text(), QStringLiteral("-2.00"));

    // Another cashier takes 103 meanwhile.
    Query(server(), QStringLiteral("insert into zbjzfjb(fjh,fjmc,workstation) values('103','103 大厅','elsewhere')")).exec();
    // Row 0 is 103, still listed because the screen hasn't read the tables since the insert. The
    // refusal drops it from the candidates and leaves the chosen table alone.
    s->candidateGrid()->cellDoubleClicked(0, 0);
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("餐台103 大厅已被其他收银台选择结帐，不能重复选择！"));
    EXPECT_EQ(column(s->candidateGrid(), 0), QStringList{"101"});
    EXPECT_EQ(column(s->chosenGrid(), 0), QStringList{"102"});
    s->close();
}

TEST_F(TableWorkScreensTest, CashierWithTheRightReleasesATableAnotherWorkstationLeftChosen)
{
    Query(server(), QStringLiteral("insert into zbjzfjb(fjh,fjmc,workstation) values('101','101 大厅','gone')")).exec();
    Query(server(), QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values('c01','s_qtcy','x')")).exec();
    // The operator is matched to the s_qtcy row inserted above, which lets this cashier release a
    // table. Both inserts come before the screen is built, so 101 is already missing from its
    // first list.
    Session::current().OperatorCode = QStringLiteral("c01");
    PromptScope prompt;
    auto *s = new FrontCashierScreen;
    EXPECT_EQ(column(s->candidateGrid(), 0), (QStringList{"102", "103"}));

    // No: the table stays where it is.
    prompt->answers = {false};
    s->numberBox()->setText(QStringLiteral("101"));
    QTest::keyClick(s->numberBox(), Qt::Key_Return);
    ASSERT_FALSE(prompt->shown.isEmpty());
    EXPECT_EQ(prompt->shown.last().kind, QStringLiteral("question"));
    EXPECT_EQ(prompt->shown.last().text, FrontCashier::releaseQuestion(QStringLiteral("101 大厅")));
    EXPECT_TRUE(s->chosenGrid()->rowCount() == 0);
    EXPECT_EQ(column(s->candidateGrid(), 0), (QStringList{"102", "103"}));

    // Yes: released, logged and chosen here.
    prompt->answers = {true};
    // The box still holds 101 after the No, so Enter alone asks the same question again.
    QTest::keyClick(s->numberBox(), Qt::Key_Return);
    EXPECT_EQ(column(s->chosenGrid(), 0), QStringList{"101"});
    EXPECT_EQ(column(s->lineGrid(), 2), (QStringList{"红茶", "绿茶"}));
    Query log(server(), QStringLiteral("select count(*) from yhczrz where sbsj like '释放餐台：101 大厅%'"));
    log.exec();
    // Exactly one entry: the Yes is logged and the earlier No left nothing.
    EXPECT_EQ(db::scalarInt(log), 1);

    // Without the right the cashier is told as before and asked nothing.
    Query(server(), QStringLiteral("insert into zbjzfjb(fjh,fjmc,workstation) values('103','103 大厅','gone')")).exec();
    // The operator changes while the screen is open, so the right has to be looked up at each
    // attempt. c02 has no row for it.
    Session::current().OperatorCode = QStringLiteral("c02");
    const qsizetype shown = prompt->shown.size();
    s->numberBox()->setText(QStringLiteral("103"));
    QTest::keyClick(s->numberBox(), Qt::Key_Return);
    // Exactly one more text, the refusal; a question before it would make two.
    ASSERT_EQ(prompt->shown.size(), shown + 1);
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("餐台103 大厅已被其他收银台选择结帐，不能重复选择！"));
    s->close();
}

// Another workstation releases tables this cashier had chosen: 结帐, 刷新 and
// a double-click on the chosen list find each choice gone, read the lists
// again and say so. A checkout that closes refused because its bill changed
// meanwhile leaves the lists as stored, the released table among those to choose.
TEST_F(TableWorkScreensTest, CashierReadsItsListsAgainWhenAnotherReleasedItsChoice)
{
    db::Database other(QStringLiteral("second-workstation"));
    // A second connection to the same database, through which the other cashier acts while the
    // screen stays open.
    other.open(server().params());
    const FrontCashier::Releaser admin{QStringLiteral("ADMIN"), QStringLiteral("管理员"), QDateTime::currentDateTime()};
    PromptScope prompt;
    auto *s = new FrontCashierScreen;
    for (const char *fjh : {"101", "102", "103"}) {
        s->numberBox()->setText(QString::fromLatin1(fjh));
        QTest::keyClick(s->numberBox(), Qt::Key_Return);
    }
    ASSERT_EQ(column(s->chosenGrid(), 0), (QStringList{"101", "102", "103"}));
    int dialogs = 0;
    setCheckoutDialog([&](QWidget *, const CheckoutHandOver &) {
        ++dialogs;
        return CheckoutOutcome::Cancelled;
    });

    // Nothing released: 刷新 reads the lists again without a word.
    const qsizetype shown = prompt->shown.size();
    s->refreshButton()->click();
    EXPECT_EQ(prompt->shown.size(), shown);
    EXPECT_EQ(column(s->chosenGrid(), 0), (QStringList{"101", "102", "103"}));

    // Each case builds on the one before, so their order is fixed: 101, 102 and 103 are released
    // in turn. With 101 gone the return of 102 is left, -2.00; after 102 only 103 without lines
    // remains, 0.00.
    const struct {
        const char *action;
        const char *released;
        std::function<void()> press;
        QStringList chosen, items, candidates;
        const char *total;
    } cases[] = {
        {"结帐", "101", [&] { s->checkoutButton()->click(); }, {"102", "103"}, {"米饭"}, {"101"}, "-2.00"},
        {"刷新", "102", [&] { s->refreshButton()->click(); }, {"103"}, {}, {"101", "102"}, "0.00"},
        {"双击", "103", [&] { s->chosenGrid()->cellDoubleClicked(0, 0); }, {}, {}, {"101", "102", "103"}, "0.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // release() gives back a refusal text or nothing, so false means the table was released.
        // It acts as ws-second, for which the screen's tables are another workstation's choice.
        ASSERT_FALSE(FrontCashier::release(other, QStringLiteral("ws-second"), QString::fromLatin1(c.released), admin));
        c.press();
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("餐台%1 大厅已被其他收银台释放，列表已重新读取，请核对后再结帐！")
                                             .arg(QString::fromLatin1(c.released)));
        EXPECT_EQ(column(s->chosenGrid(), 0), c.chosen);
        EXPECT_EQ(column(s->lineGrid(), 2), c.items);
        EXPECT_EQ(column(s->candidateGrid(), 0), c.candidates);
        EXPECT_EQ(s->totalValue()->text(), QString::fromLatin1(c.total));
    }
    // Pressing 结帐 in the first case didn't open the dialog, although 102 still had a line to
    // settle.
    EXPECT_EQ(dialogs, 0);

    // The other cashier changes the bill while the checkout dialog is open;
    // the dialog refuses and is closed.
    // Typed in after the double-click, the released table is chosen here.
    for (const char *fjh : {"103", "101"}) {
        s->numberBox()->setText(QString::fromLatin1(fjh));
        QTest::keyClick(s->numberBox(), Qt::Key_Return);
    }
    ASSERT_EQ(column(s->chosenGrid(), 0), (QStringList{"103", "101"}));
    // The release happens inside the callback, that is, after the screen has handed over the bill
    // and before it learns the outcome.
    setCheckoutDialog([&](QWidget *, const CheckoutHandOver &) {
        ++dialogs;
        EXPECT_FALSE(FrontCashier::release(other, QStringLiteral("ws-second"), QStringLiteral("101"), admin));
        return CheckoutOutcome::Cancelled;
    });
    s->checkoutButton()->click();
    EXPECT_EQ(dialogs, 1);
    // Only 101 was lost. 103 stays chosen but has no lines, so the line list is empty.
    EXPECT_EQ(column(s->chosenGrid(), 0), QStringList{"103"});
    EXPECT_TRUE(column(s->lineGrid(), 2).isEmpty());
    EXPECT_EQ(column(s->candidateGrid(), 0), (QStringList{"101", "102"}));
    s->close();
    other.close();
}

TEST_F(TableWorkScreensTest, DiscountWithinTheOperatorsLimitIsStored)
{
    // Sets the limit that the last two cases test from both sides: 50.01 is refused and exactly 50
    // is stored.
    Query(server(), QStringLiteral("update userk set yfjejx=50 where dm='admin'")).exec();
    PromptScope prompt;
    CashierDiscountDialog d;
    d.show();
    struct Case {
        const char *code, *password, *amount;
        bool confirm;
        QString message;
    };
    // All cases run in one open dialog, so the accepted one must be last. With confirm set a
    // question comes first: the 50.01 is turned down only after the operator has said Yes.
    const QList<Case> cases{
        {"admin", "wrong", "10", false, QStringLiteral("用户编号或密码不对！")},
        {"nobody", "1", "10", false, QStringLiteral("用户编号或密码不对！")},
        {"admin", "1", "", false, QStringLiteral("请输入优惠金额！")},
        {"admin", "1", "0", false, QStringLiteral("请输入优惠金额！")},
        {"admin", "1", "1.2.3", false, QStringLiteral("优惠金额“1.2.3”不是有效的金额！")},
        {"admin", "1", "-5", false, QStringLiteral("优惠金额不能小于0！")}, // pasted past the key filter
        {"admin", "1", "10.005", false, QStringLiteral("优惠金额最多两位小数！")}, // the checkout refuses it
        {"admin", "1", "50.01", true, QStringLiteral("此操作员优惠金额最大不允许超过50元")},
        {"admin", "1", "50", true, QStringLiteral("优惠金额设置成功！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        d.codeBox()->setText(QString::fromLatin1(c.code));
        d.passwordBox()->setText(QString::fromLatin1(c.password));
        d.amountBox()->setText(QString::fromLatin1(c.amount));
        prompt->answers = {true};
        // Cleared for each case, so the size below counts the texts of this press alone: one for a
        // plain refusal, two with the question.
        prompt->shown.clear();
        d.okButton()->click();
        EXPECT_EQ(prompt->lastMessage(), c.message);
        EXPECT_EQ(prompt->shown.size(), c.confirm ? 2 : 1);
    }
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(settings->DiscountAmount, QStringLiteral("50"));
    // A second Settings object has to get the value from where it is stored, which shows that the
    // dialog saved it and didn't just change the object in memory.
    Settings reread;
    EXPECT_EQ(reread.DiscountAmount, QStringLiteral("50"));
}

TEST_F(TableWorkScreensTest, DiscountDialogStartsEmptyAndEnterWalksTheBoxes)
{
    CashierDiscountDialog d;
    // Set before show(), to prove that opening the dialog clears what was left in the box.
    d.codeBox()->setText(QStringLiteral("old"));
    d.show();
    // hasFocus() is true only in the active window, so the checks below depend on this.
    QApplication::setActiveWindow(&d);
    EXPECT_TRUE(d.codeBox()->text().isEmpty());
    EXPECT_TRUE(d.codeBox()->hasFocus());
    QTest::keyClick(d.codeBox(), Qt::Key_Return);
    EXPECT_TRUE(d.passwordBox()->hasFocus());
    QTest::keyClick(d.passwordBox(), Qt::Key_Return);
    EXPECT_TRUE(d.amountBox()->hasFocus());
    QTest::keyClick(d.amountBox(), Qt::Key_Return);
    // Enter in the last box only moves to the button; it takes another key press to store the
    // amount.
    EXPECT_TRUE(d.okButton()->hasFocus());
}

} // namespace
