/*
 * Drives the table board and the dialogs it opens as a user would, by keys, clicks and shortcuts,
 * and then compares what the widgets show with what the database holds. Dialogs don't wait for a
 * user: the function given to setDialogRunner() receives each one, works its controls and returns
 * its result, while `prompt` answers questions and records messages. A test therefore sets the
 * runner and the answers before the step that needs them. SetUp() leaves three tables, A1 free, A2
 * occupied and A3 reserved, and three items for the tests to order.
 */
#include "core/Session.h"
#include "core/ui/CommonUi.h"
#include "core/ui/ScreenHost.h"
#include "core/ui/SlideInNotice.h"
#include "frontdesk/LineChanges.h"
#include "frontdesk/TableBoard.h"
#include "frontdesk/TableBoardFixture.h"
#include "frontdesk/ui/GiftDialog.h"
#include "frontdesk/ui/OrderEntryDialog.h"
#include "frontdesk/ui/PackageDialog.h"
#include "frontdesk/ui/ReturnDialog.h"
#include "frontdesk/ui/TableBoardScreen.h"
#include "frontdesk/ui/TableOpeningDialog.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTest>

namespace {

using db::Query;

class TableScreensTest : public TableWorkTest {
protected:
    // The item codes HC, HSR and HS are chosen so that a search for "hs" finds two of the three.
    // The prices 8, 38 and 5 are the base of the totals worked out in the tests.
    void SetUp() override
    {
        TableWorkTest::SetUp();
        Query(server(), QStringLiteral("insert into ftlxb(ftlx) values('大厅'),('包厢')")).exec();
        table(QStringLiteral("A1"));
        table(QStringLiteral("A2"), QStringLiteral("包厢"));
        table(QStringLiteral("A3"));
        opened(QStringLiteral("A2"));
        Query(server(), QStringLiteral("update ftb set fjzt='预订' where fjh='A3'")).exec();
        item(QStringLiteral("红茶"), QStringLiteral("HC"), QStringLiteral("吧台"), QStringLiteral("饮料"), "8");
        item(QStringLiteral("红烧肉"), QStringLiteral("HSR"), QStringLiteral("厨部"), QStringLiteral("热菜"), "38");
        item(QStringLiteral("花生"), QStringLiteral("HS"), QStringLiteral("其它"), QStringLiteral("凉菜"), "5");
    }
    void TearDown() override
    {
        // The runners capture local variables of their test by reference, so one left installed
        // would reach into a finished test from the next one.
        setDialogRunner({});
        TableWorkTest::TearDown();
    }
    // Reads the state from the database, not from the board, so it also shows whether an action
    // was stored. The table must exist, as the result is dereferenced at once.
    QString status(const char *fjh) { return TableBoard::table(server(), QString::fromLatin1(fjh))->fjzt; }
    // Tile positions depend on what the board shows at the moment, so the tests look a table up by
    // its number each time. The result is -1 when no shown tile has that number.
    static int indexOf(TableBoardScreen &b, const char *fjh)
    {
        for (int i = 0; i < b.tileCount(); ++i)
            if (b.shownTiles()[i].fjh == QLatin1String(fjh)) return i;
        return -1;
    }
    // The first item of the category added to the dialog's table, `quantity` of it (the default when none).
    static void addFromCategory(OrderEntryDialog &e, const char *category, const char *quantity = nullptr)
    {
        e.categoryBox()->setCurrentText(QString::fromUtf8(category));
        e.chooseCategory();
        if (quantity) e.quantityBox()->setText(QString::fromLatin1(quantity));
        e.addCurrentItem();
    }
    // Shows the board at a fixed size, so that the tiles are laid out and the arrow keys have a
    // neighbour to go to.
    static void showBoard(TableBoardScreen &board)
    {
        board.resize(800, 500);
        board.show();
        board.RefreshBoard();
        // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
        // function returning void.
        ASSERT_EQ(board.tileCount(), 3);
    }
    // The table dialog the board ran: order entry with its list's title, or
    // the opening with its table.
    static QString whatOpened(QDialog &d)
    {
        // The title names the table, which lets a test tell whose order entry was opened. Another
        // kind of dialog gives an empty text and so fails the comparison in the caller.
        if (auto *e = qobject_cast<OrderEntryDialog *>(&d))
            for (QGroupBox *g : e->findChildren<QGroupBox *>())
                if (g->title().endsWith(QStringLiteral("->消费清单"))) return QStringLiteral("order entry ") + g->title();
        if (auto *o = qobject_cast<TableOpeningDialog *>(&d)) return QStringLiteral("opening ") + o->tableBox()->text();
        return {};
    }
    // Finds a shortcut by its key so that a test can emit activated() itself. A real key press
    // would reach a QShortcut only in an active window, which these dialogs mostly don't have
    // here.
    static QShortcut *shortcut(QWidget *w, Qt::Key k)
    {
        for (QShortcut *s : w->findChildren<QShortcut *>())
            if (s->key() == QKeySequence(k)) return s;
        return nullptr;
    }
    // `answers` holds the replies to the questions to come, false for No and true for Yes; `shown`
    // keeps what was displayed. Tests that compare the exact list of messages clear `shown` just
    // before the step.
    PromptScope prompt;
};

TEST_F(TableScreensTest, BoardShowsTilesPicturesAndSummaries)
{
    TableBoardScreen board;
    board.RefreshBoard();
    ASSERT_EQ(board.tileView()->count(), 3);
    EXPECT_EQ(board.tileView()->item(1)->text(), QStringLiteral("A2 包厢"));
    EXPECT_FALSE(board.tileView()->item(0)->icon().isNull());
    EXPECT_EQ(board.typeBox()->itemText(0), TableBoard::AllTypes);

    // Without the picture files the tiles show drawn pictures; a file wins.
    EXPECT_EQ(TableBoardScreen::statePicture(TableStatus::Reserved).size(), QSize(70, 70));
    QDir().mkpath(folder->file(QStringLiteral("pic")));
    // 20 × 30 differs from the 70 × 70 of the drawn pictures, so the size alone tells which of the
    // two is in use.
    QImage own(20, 30, QImage::Format_RGB32);
    own.fill(Qt::blue);
    ASSERT_TRUE(own.save(folder->file(QStringLiteral("pic/ydzt.bmp"))));
    EXPECT_EQ(TableBoardScreen::statePicture(TableStatus::Reserved).size(), QSize(20, 30));
    EXPECT_EQ(TableBoardScreen::statePicture(TableStatus::Free).size(), QSize(70, 70));
    // The next refresh gives the tiles of that state the file's picture.
    const auto iconSizes = [&] {
        // value(0) gives an invalid size for an icon without a picture, where indexing an empty
        // list would stop the test.
        QList<QSize> sizes;
        for (int i = 0; i < board.tileView()->count(); ++i) sizes << board.tileView()->item(i)->icon().availableSizes().value(0);
        return sizes;
    };
    // The file is already on disk, but the tiles still carry the pictures of the last refresh, so
    // this is the state without files.
    QList<QSize> before = iconSizes();
    board.RefreshBoard();
    // Only the reserved table A3 changes to 20 × 30; the other two keep the size they had.
    for (int i = 0; i < board.tileCount(); ++i)
        EXPECT_EQ(iconSizes()[i], board.shownTiles()[i].fjzt == TableStatus::Reserved ? QSize(20, 30) : before[i]) << i;
    ASSERT_TRUE(own.save(folder->file(QStringLiteral("pic/wr.bmp"))));
    board.RefreshBoard();
    // With files for the free and the reserved state, A1 and A3 are 20 wide and only the occupied
    // A2 still has the drawn 70.
    for (int i = 0; i < board.tileCount(); ++i)
        EXPECT_EQ(iconSizes()[i].width(), board.shownTiles()[i].fjzt == TableStatus::Occupied ? 70 : 20) << i;

    board.selectTile(1);
    EXPECT_EQ(board.selectedTileIndex(), 1);
    EXPECT_TRUE(board.summaryNotice()->isVisible());
    EXPECT_EQ(board.summaryNotice()->title(), QStringLiteral("餐台信息(占用)"));

    // The type filter, and a search that leaves the remembered tile behind.
    board.typeBox()->setCurrentText(QStringLiteral("包厢"));
    board.filterByType();
    EXPECT_EQ(board.tileCount(), 1);
    ASSERT_EQ(board.tileView()->count(), 1);
    EXPECT_EQ(board.tileView()->item(0)->text(), QStringLiteral("A2 包厢"));
    // A1 is in 大厅 while the filter stands at 包厢, so finding it shows that the search isn't limited
    // to the chosen type.
    board.numberBox()->setText(QStringLiteral("A1"));
    QTest::keyClick(board.numberBox(), Qt::Key_Return);
    ASSERT_EQ(board.tileCount(), 1);
    EXPECT_EQ(board.shownTiles()[0].fjh, QStringLiteral("A1"));
    ASSERT_EQ(board.tileView()->count(), 1);
    EXPECT_EQ(board.tileView()->item(0)->text(), board.shownTiles()[0].caption());
    // Tile 1 was chosen when there were three; now one is left and none is chosen. Using the old
    // position would open the wrong table or reach past the end, so the board has to ask for a
    // choice.
    board.openTable();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请您先选择一个餐台！"));
}


// The pictures are kept between refreshes; one changed on disk, or taken
// away, is what the next refresh shows.
TEST_F(TableScreensTest, AStatePictureChangedOnDiskIsShownAgain)
{
    QDir().mkpath(folder->file(QStringLiteral("pic")));
    const QString file = folder->file(QStringLiteral("pic/wr.bmp"));
    // The file times are set by hand, counted from ten minutes ago, because files written in quick
    // succession could otherwise carry the same time and the change would not be certain to be
    // noticed.
    const QDateTime first = QDateTime::currentDateTime().addSecs(-600);
    struct Case {
        QSize size; // none: the file taken away
        int minutesLater;
        QSize shown;
    } cases[] = {{{20, 30}, 0, {20, 30}}, {{40, 10}, 1, {40, 10}}, {{}, 2, {70, 70}}, {{40, 10}, 1, {40, 10}}};
    // The cases build on one another. The last one restores the 40 × 10 file with the very time it
    // had in the second case, so a picture that went away and came back unchanged has to be shown
    // again, not the drawn one.
    for (const Case &c : cases) {
        // A default QSize is invalid and counts as empty, which marks the case that removes the
        // file.
        if (c.size.isEmpty()) {
            ASSERT_TRUE(QFile::remove(file));
        } else {
            QImage own(c.size, QImage::Format_RGB32);
            own.fill(Qt::blue);
            ASSERT_TRUE(own.save(file));
            QFile f(file);
            // ReadWrite keeps the contents, whereas WriteOnly alone would cut the saved picture to
            // nothing before its time is set.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(first.addSecs(60 * c.minutesLater), QFileDevice::FileModificationTime));
        }
        EXPECT_EQ(TableBoardScreen::statePicture(TableStatus::Free).size(), c.shown) << c.minutesLater;
    }
}
TEST_F(TableScreensTest, OpeningAFreeAndAReservedTable)
{
    TableBoardScreen board;
    board.RefreshBoard();
    Query(server(), QStringLiteral("insert into fwydjb(xh,ygxm) values(1,'小李')")).exec();
    // The reservation is dated today because only then does the board ask about it in the second
    // half of the test.
    Query(server(), QStringLiteral("insert into ftydb(fjh,drq,sj,dh,bz) values('A3',:d,'12:00','13900000000','靠窗')"))
        .bind(QStringLiteral("d"), QDate::currentDate())
        .exec();

    // Plays the user at the opening dialog. A wrong number of covers is tried first and must leave
    // the dialog usable, so that the corrected one goes through the button and the dialog's own
    // result is handed back to the board.
    setDialogRunner([&](QDialog &d) -> int {
        auto &o = static_cast<TableOpeningDialog &>(d);
        EXPECT_EQ(o.tableBox()->text(), QStringLiteral("A1 大厅"));
        EXPECT_TRUE(o.billNumberBox()->text().startsWith(QStringLiteral("XH")));
        EXPECT_EQ(o.waiterBox()->count(), 1);
        o.manualNumberBox()->setText(QStringLiteral("88"));
        QTest::keyClick(o.manualNumberBox(), Qt::Key_Return);
        o.waiterBox()->setEditText(QStringLiteral("小李"));
        // Covers are whole people, so 2.5 is refused, not rounded.
        o.coversBox()->setText(QStringLiteral("2.5"));
        EXPECT_FALSE(o.openTable());
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("消费人数格式不对，应为整数！"));
        o.coversBox()->setText(QStringLiteral("3"));
        o.openButton()->click();
        return o.result();
    });
    board.selectTile(indexOf(board, "A1"));
    board.openTable();
    EXPECT_EQ(status("A1"), TableStatus::Occupied);
    EXPECT_EQ(TableBoard::table(server(), QStringLiteral("A1"))->fwy, QStringLiteral("小李"));
    EXPECT_EQ(board.shownTiles()[indexOf(board, "A1")].fjzt, TableStatus::Occupied); // refreshed after the action
    // The refresh keeps A1 chosen, so the second call meets the same table, now occupied.
    board.openTable();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("此餐台已占用！"));

    // A reserved table: No leaves it and its reservation; Yes and "返回"
    // still answers today's reservation.
    int dialogs = 0;
    setDialogRunner([&](QDialog &d) -> int {
        ++dialogs;
        d.reject();
        return int(QDialog::Rejected);
    });
    board.selectTile(indexOf(board, "A3"));
    // With No the opening dialog must not even appear, which the count of 0 confirms.
    prompt->answers = {false};
    board.openTable();
    EXPECT_EQ(prompt->shown.last().text,
              QStringLiteral("此餐台被预订了，请您确定是否是预订的客人来开台,预定客人信息电话：13900000000  靠窗"));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ftydb")), 1);
    // Yes removes the reservation row even though the runner then turns the opening down, and A3
    // itself stays reserved. The double click asks the same question as openTable().
    prompt->answers = {true};
    board.doubleClickTile(indexOf(board, "A3"));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ftydb")), 0);
    EXPECT_EQ(status("A3"), TableStatus::Reserved);
}

// The arrow keys move the highlight away from the tile clicked last; the
// buttons act on the highlighted tile.
TEST_F(TableScreensTest, TheButtonsActOnTheTileTheArrowKeysHighlighted)
{
    TableBoardScreen board;
    showBoard(board);
    // The buttons are found by object name, so renaming one in the screen breaks this test at run
    // time, not when it is compiled.
    const auto button = [&](const char *name) { return board.findChild<QPushButton *>(QString::fromLatin1(name)); };
    QString opened;
    // Turning each dialog down leaves the tables as they were, so the steps below can rely on A1
    // being free and A2 occupied.
    setDialogRunner([&](QDialog &d) -> int {
        opened = whatOpened(d);
        return int(QDialog::Rejected);
    });

    // A1 (free) clicked, the highlight moved to A2 (occupied): order entry of A2.
    board.selectTile(indexOf(board, "A1"));
    // The key moves the highlight without a click, and both the chosen index and the summary have
    // to follow it.
    QTest::keyClick(board.tileView(), Qt::Key_Right);
    EXPECT_EQ(board.selectedTileIndex(), indexOf(board, "A2"));
    EXPECT_EQ(board.summaryNotice()->title(), QStringLiteral("餐台信息(占用)"));
    button("ToolButton2")->click();
    EXPECT_TRUE(opened.startsWith(QStringLiteral("order entry"))) << opened.toStdString();
    EXPECT_TRUE(opened.contains(QStringLiteral("A2"))) << opened.toStdString();
    EXPECT_TRUE(prompt->shown.isEmpty());

    // A2 clicked, back to A1 by the keys: A1 is opened, not "already occupied".
    opened.clear();
    board.selectTile(indexOf(board, "A2"));
    QTest::keyClick(board.tileView(), Qt::Key_Left);
    button("ToolButton1")->click();
    EXPECT_EQ(opened, QStringLiteral("opening A1 大厅"));
    EXPECT_TRUE(prompt->shown.isEmpty());

    // Cancelling asks about the highlighted table.
    Session::current().OperatorCode = QStringLiteral("admin");
    // The operator has to be admin here, since cancelling is refused to others before any question
    // is asked.
    board.selectTile(indexOf(board, "A1"));
    QTest::keyClick(board.tileView(), Qt::Key_Right);
    // The question names the table, which is how the test sees which one the button took; No then
    // keeps A2 open.
    prompt->answers = {false};
    button("spSkinButton2")->click();
    ASSERT_FALSE(prompt->shown.isEmpty());
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要取消台号为：A2 包厢的开台吗"));
    EXPECT_EQ(status("A2"), TableStatus::Occupied);
}

// Enter on the highlighted tile does what a double click does: a free table
// opens, an occupied one goes to its order entry.
TEST_F(TableScreensTest, EnterOnATileDoesWhatADoubleClickDoes)
{
    TableBoardScreen board;
    showBoard(board);
    QStringList opened;
    setDialogRunner([&](QDialog &d) -> int {
        opened << whatOpened(d);
        return int(QDialog::Rejected);
    });
    board.tileView()->setFocus();
    board.selectTile(indexOf(board, "A1"));
    // Return is the key of the main block and Enter that of the keypad. Qt reports them as
    // different keys, so each is tried once, on A1 and on A2.
    QTest::keyClick(board.tileView(), Qt::Key_Return);
    QTest::keyClick(board.tileView(), Qt::Key_Right);
    QTest::keyClick(board.tileView(), Qt::Key_Enter);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QStringLiteral("opening A1 大厅"));
    EXPECT_TRUE(opened[1].startsWith(QStringLiteral("order entry")) && opened[1].contains(QStringLiteral("A2")))
        << opened[1].toStdString();
    EXPECT_TRUE(prompt->shown.isEmpty());
}

TEST_F(TableScreensTest, OrderEntryFromTheBoardByKeyboard)
{
    TableBoardScreen board;
    board.RefreshBoard();
    board.selectTile(indexOf(board, "A1"));
    // Consumption can only be entered on an opened table, so the free A1 gives a message and no
    // dialog.
    board.enterConsumption();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请先开台！"));

    bool shown = false;
    setDialogRunner([&](QDialog &d) -> int {
        auto &e = static_cast<OrderEntryDialog &>(d);
        shown = true;
        // Every item by name at first.
        EXPECT_EQ(e.itemGrid()->rowCount(), 3);
        EXPECT_EQ(e.totalLabel()->text(), QStringLiteral("0.00"));
        // The codes are stored in capitals but found in small letters: "hs" matches HSR and HS and
        // leaves out HC.
        QTest::keyClicks(e.searchBox(), QStringLiteral("hs"));
        EXPECT_EQ(e.itemGrid()->rowCount(), 2);
        // The arrow key is sent to the search box, yet it moves the row in the item list, so a
        // user can search and choose without leaving the box.
        QTest::keyClick(e.searchBox(), Qt::Key_Down); // the second of them
        EXPECT_EQ(e.itemGrid()->currentRow(), 1);
        // A click into the empty quantity box shows the default 1 selected, so
        // a typed quantity replaces it.
        e.show();
        e.activateWindow();
        // Focus and selection follow a mouse click reliably only in an active window, hence the
        // wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&e));
        QTest::mouseClick(e.quantityBox(), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(e.quantityBox()->text(), QStringLiteral("1"));
        EXPECT_EQ(e.quantityBox()->selectedText(), QStringLiteral("1"));
        // The dropped letter must not undo the selection: 12 replaces the 1, where a lost
        // selection would give 112 or 121.
        QTest::keyClicks(e.quantityBox(), QStringLiteral("x12")); // the letter is dropped
        EXPECT_EQ(e.quantityBox()->text(), QStringLiteral("12"));
        QTest::keyClick(e.itemGrid(), Qt::Key_Return);
        EXPECT_EQ(e.lineGrid()->rowCount(), 1);
        EXPECT_EQ(e.lineGrid()->item(0, OrderEntryDialog::ColXmmcbz)->text(), QStringLiteral("花生"));
        // 12 × 5 for the peanuts, which also shows that the typed quantity was used.
        EXPECT_EQ(e.totalLabel()->text(), QStringLiteral("60.00"));
        // Adding an item clears the search, and with it the list goes back to the three items.
        EXPECT_TRUE(e.searchBox()->text().isEmpty());
        EXPECT_EQ(e.itemGrid()->rowCount(), 3);

        // A category, then the button.
        e.categoryBox()->setCurrentText(QStringLiteral("饮料"));
        e.chooseCategory();
        EXPECT_EQ(e.itemGrid()->rowCount(), 1);
        e.addCurrentItem();
        EXPECT_EQ(e.lineGrid()->rowCount(), 2);
        EXPECT_EQ(e.lineGrid()->item(1, OrderEntryDialog::ColXh)->text(), QStringLiteral("2"));
        // 60 + 1 × 8. The quantity fell back to the default after the first item; a leftover 12
        // would have given 60 + 96 = 156.
        EXPECT_EQ(e.totalLabel()->text(), QStringLiteral("68.00"));

        // Enter in the order list orders nothing more.
        e.lineGrid()->setFocus();
        // In a QDialog an Enter that a widget doesn't take goes on to the default button, so a
        // press in this list could order the chosen item once more.
        QTest::keyClick(e.lineGrid(), Qt::Key_Return);
        QTest::keyClick(e.lineGrid(), Qt::Key_Enter);
        EXPECT_EQ(e.lineGrid()->rowCount(), 2);
        EXPECT_EQ(e.totalLabel()->text(), QStringLiteral("68.00"));

        // A taste note typed into the grid is stored.
        e.lineGrid()->item(1, OrderEntryDialog::ColKwsm)->setText(QStringLiteral("加冰"));

        // Deleting the first line asks, then renumbers.
        prompt->answers = {true};
        // 68 − 60 leaves 8, and the tea moves up from number 2 to 1. Its taste note has to stay
        // with it, which the check after the dialog confirms.
        e.deleteLine(0);
        EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要删除项目名称为：花生的记录吗？"));
        EXPECT_EQ(e.lineGrid()->rowCount(), 1);
        EXPECT_EQ(e.lineGrid()->item(0, OrderEntryDialog::ColXh)->text(), QStringLiteral("1"));
        EXPECT_EQ(e.totalLabel()->text(), QStringLiteral("8.00"));
        // Each change was stored when it was made, so turning the dialog down doesn't take the
        // order back.
        return int(QDialog::Rejected);
    });
    board.selectTile(indexOf(board, "A2"));
    board.doubleClickTile(indexOf(board, "A2"));
    // Without this a runner that was never called would skip the expectations inside it, and the
    // test would pass unnoticed.
    EXPECT_TRUE(shown);
    const auto l = lines(QStringLiteral("A2"));
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].Kwsm, QStringLiteral("加冰"));
    EXPECT_EQ(l[0].Fjmc, QStringLiteral("A2 包厢"));
}

// Typed in place, each value shows in its own column as it was stored, and
// the line the dialog holds keeps it there: a refusal later shows the stored
// waiter, not the last text typed into another column.
TEST_F(TableScreensTest, ALineTypedInPlaceShowsWhatWasStored)
{
    OrderEntryDialog e(QStringLiteral("A2"), QStringLiteral("A2 包厢"), Money());
    addFromCategory(e, "热菜");
    ASSERT_EQ(e.lineGrid()->rowCount(), 1);
    const auto cell = [&](int column) { return e.lineGrid()->item(0, column)->text(); };
    // Setting the text of a cell makes the table report a change just as typing does, so the
    // dialog stores it. The spaces around the unit are trimmed, and the cell shows the trimmed
    // form.
    e.lineGrid()->item(0, OrderEntryDialog::ColDw)->setText(QStringLiteral(" 斤 "));
    e.lineGrid()->item(0, OrderEntryDialog::ColCzy)->setText(QStringLiteral("abc"));
    EXPECT_EQ(cell(OrderEntryDialog::ColDw), QStringLiteral("斤"));
    EXPECT_EQ(cell(OrderEntryDialog::ColCzy), QStringLiteral("abc"));
    EXPECT_EQ(cell(OrderEntryDialog::ColFwy), QStringLiteral("小王"));
    // 41 characters are one more than the limit of 40. The refusal has to put back the stored
    // waiter and not "abc", the text last typed in the operator column.
    e.lineGrid()->item(0, OrderEntryDialog::ColFwy)->setText(QString(41, QChar(u'王')));
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("服务员不能超过40个字！"));
    EXPECT_EQ(cell(OrderEntryDialog::ColFwy), QStringLiteral("小王"));
    // Read from the database, to rule out cells that look right while the stored line differs.
    const QList<ConsumptionLine> stored = lines(QStringLiteral("A2"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].dw, QStringLiteral("斤"));
    EXPECT_EQ(stored[0].Czy, QStringLiteral("abc"));
    EXPECT_EQ(stored[0].Fwy, QStringLiteral("小王"));
}

// Prices and amounts show to the fen, right-aligned, as the prints show them:
// 38 × 1.5 reads 57.00, not 57.
TEST_F(TableScreensTest, OrderEntryShowsMoneyToTheFenRightAligned)
{
    OrderEntryDialog e(QStringLiteral("A2"), QStringLiteral("A2 包厢"), Money());
    addFromCategory(e, "热菜", "1.5");
    ASSERT_EQ(e.lineGrid()->rowCount(), 1);
    // Compared as a whole number, so a cell centred from top to bottom but not aligned right, or
    // the other way round, fails.
    const int right = int(Qt::AlignRight | Qt::AlignVCenter);
    // The unit price appears in both lists, while the amount of 38 × 1.5 is only in the order
    // list.
    const struct {
        QTableWidget *grid;
        int column;
        const char *shown;
    } cells[] = {{e.itemGrid(), 2, "38.00"},
                 {e.lineGrid(), OrderEntryDialog::ColYfhdj, "38.00"},
                 {e.lineGrid(), OrderEntryDialog::ColXsje, "57.00"}};
    for (const auto &c : cells) {
        EXPECT_EQ(c.grid->item(0, c.column)->text(), QString::fromLatin1(c.shown)) << c.shown;
        EXPECT_EQ(c.grid->item(0, c.column)->textAlignment(), right) << c.shown;
    }
}

TEST_F(TableScreensTest, GiftGivesWhatTheTableHasNotReturnedOfTheLine)
{
    OrderEntryDialog e(QStringLiteral("A2"), QStringLiteral("A2 包厢"), Money());
    addFromCategory(e, "热菜", "3");
    // One of the three portions is returned directly in the database, past the open dialog. The
    // gift can offer the right 2 only if the returned quantity is looked up and not taken from the
    // dialog's own list.
    ASSERT_FALSE(LineChanges::returnLine(server(), lines(QStringLiteral("A2"))[0], QStringLiteral("1"), {}, who()));
    setDialogRunner([&](QDialog &d) -> int {
        auto *g = qobject_cast<GiftDialog *>(&d);
        if (!g) return int(QDialog::Rejected);
        EXPECT_TRUE(g->quantityBox()->isReadOnly());
        EXPECT_EQ(g->quantityBox()->text(), QStringLiteral("2"));
        EXPECT_TRUE(g->confirm());
        return d.result();
    });
    // The shortcut works on the current line, so the ordered dish is chosen first.
    e.lineGrid()->setCurrentCell(0, OrderEntryDialog::ColXmmcbz);
    emit shortcut(&e, Qt::Key_F6)->activated();
    QStringList shown;
    for (const ConsumptionLine &l : lines(QStringLiteral("A2")))
        shown << l.xmmcbz + u' ' + QString::number(l.Sl) + u' ' + l.Xsje.toPlainString();
    // Giving away 2 of 3 splits the line: 1 stays at 38, the return keeps its −38 and the gift of
    // 2 costs nothing. The amounts add up to 0, as nothing the guests kept is left to pay.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("红烧肉 1 38"), QStringLiteral("红烧肉(退单) -1 -38"),
                                  QStringLiteral("红烧肉(赠送) 2 0")}));
}

TEST_F(TableScreensTest, ReturnsGiftsPackagesAndTheRefusalsOfAChosenTable)
{
    Query(server(), QStringLiteral("insert into tcmlb(tcmc,zrs,tcje) values('双人餐',2,10)")).exec();
    // The package holds one dish at 30, cheaper than its list price of 38, so the total shows
    // which price was charged.
    Query(server(), QStringLiteral("insert into tcszb(tcmc,xmmc,dw,sl,yfhdj,dl,xl) values('双人餐','红烧肉','份',1,30,'厨部','热菜')"))
        .exec();
    OrderEntryDialog e(QStringLiteral("A2"), QStringLiteral("A2 包厢"), Money());
    addFromCategory(e, "热菜", "3");
    ASSERT_EQ(e.lineGrid()->rowCount(), 1);

    // One runner serves the return, gift and package dialogs and tells them apart by type, since
    // the shortcuts below open them in turn.
    setDialogRunner([&](QDialog &d) -> int {
        if (auto *r = qobject_cast<ReturnDialog *>(&d)) {
            EXPECT_EQ(r->quantityBox()->text(), QStringLiteral("3"));
            r->quantityBox()->setText(QStringLiteral("1"));
            r->reasonBox()->setEditText(QStringLiteral("太咸"));
            EXPECT_TRUE(r->confirm());
            EXPECT_EQ(prompt->lastMessage(), QStringLiteral("退单成功！"));
        } else if (auto *g = qobject_cast<GiftDialog *>(&d)) {
            EXPECT_EQ(g->quantityBox()->text(), QStringLiteral("1"));
            EXPECT_TRUE(g->quantityBox()->isReadOnly());
            g->reasonBox()->setEditText(QStringLiteral("老客户"));
            EXPECT_TRUE(g->confirm());
        } else if (auto *p = qobject_cast<PackageDialog *>(&d)) {
            EXPECT_TRUE(p->coverButton()->isChecked());
            // Confirming without a package is refused and the dialog stays open, so the same
            // dialog can be filled in and confirmed afterwards.
            EXPECT_FALSE(p->confirm());
            EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请先选择套餐！"));
            p->packageBox()->setCurrentText(QStringLiteral("双人餐"));
            p->appendButton()->setChecked(true);
            // The letter is dropped, but here the 1 already in the box isn't selected, so typing 2
            // makes it 12. The count is then set outright to 2 for the package.
            QTest::keyClicks(p->countBox(), QStringLiteral("a2"));
            EXPECT_EQ(p->countBox()->text(), QStringLiteral("12"));
            p->countBox()->setText(QStringLiteral("2"));
            EXPECT_TRUE(p->confirm());
        }
        return d.result();
    });
    // Returns one of the three portions. The return is a line of its own and becomes the current
    // one, which is why the next F3 and F6 meet it without a cell being chosen.
    emit shortcut(&e, Qt::Key_F3)->activated();
    ASSERT_EQ(e.lineGrid()->rowCount(), 2);
    EXPECT_EQ(e.lineGrid()->item(1, OrderEntryDialog::ColXmmcbz)->text(), QStringLiteral("红烧肉(退单)"));
    // A return is told apart by its red amount; the ordinary line keeps the list's own colour.
    EXPECT_EQ(e.lineGrid()->item(1, OrderEntryDialog::ColXsje)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(e.lineGrid()->item(0, OrderEntryDialog::ColXsje)->foreground().color(), QColor(96, 89, 74));
    // 3 × 38 − 1 × 38.
    EXPECT_EQ(e.totalLabel()->text(), QStringLiteral("76.00"));

    // The return line cannot be returned again; the first line can be given away.
    emit shortcut(&e, Qt::Key_F3)->activated();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("项目名称为：红烧肉已经退单了！"));
    // Nor given away: that cancelled the return and the bill went up again.
    prompt->shown.clear();
    emit shortcut(&e, Qt::Key_F6)->activated();
    EXPECT_EQ(prompt->messages(), QStringList{QStringLiteral("项目名称为：红烧肉已经退单了！")});
    EXPECT_EQ(e.lineGrid()->item(1, OrderEntryDialog::ColXmmcbz)->text(), QStringLiteral("红烧肉(退单)"));
    EXPECT_EQ(e.totalLabel()->text(), QStringLiteral("76.00"));
    // Name, unit, kitchen flag, taste note, waiter and operator are typed in place, but not the marked name of a return.
    for (int c = 0; c < OrderEntryDialog::LineColumns; ++c) {
        using D = OrderEntryDialog;
        const bool open = c == D::ColXmmcbz || c == D::ColDw || c == D::ColDyf || c == D::ColKwsm || c == D::ColFwy ||
                          c == D::ColCzy;
        EXPECT_EQ(bool(e.lineGrid()->item(0, c)->flags() & Qt::ItemIsEditable), open) << c;
        EXPECT_EQ(bool(e.lineGrid()->item(1, c)->flags() & Qt::ItemIsEditable), open && c != D::ColXmmcbz) << c;
    }
    e.lineGrid()->item(0, OrderEntryDialog::ColXmmcbz)->setText(QStringLiteral("红烧肉(大份)"));
    EXPECT_EQ(lines(QStringLiteral("A2"))[0].xmmcbz, QStringLiteral("红烧肉(大份)"));
    // The kitchen flag takes only 是 or 否, so another text is refused and the cell goes back to the
    // stored 否.
    e.lineGrid()->item(0, OrderEntryDialog::ColDyf)->setText(QStringLiteral("x"));
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("打印否只能填“是”或“否”！"));
    EXPECT_EQ(e.lineGrid()->item(0, OrderEntryDialog::ColDyf)->text(), QStringLiteral("否"));
    e.categoryBox()->setCurrentText(QStringLiteral("饮料"));
    e.chooseCategory();
    e.addCurrentItem();
    // The tea is the third line, after the dish and its return.
    e.lineGrid()->setCurrentCell(2, OrderEntryDialog::ColXmmcbz);
    emit shortcut(&e, Qt::Key_F6)->activated();
    // The whole quantity of 1 is given away, so the line itself is marked as a gift and no second
    // one is added. The total stays at 76, because the 8 for the tea is taken off again.
    EXPECT_EQ(e.lineGrid()->item(2, OrderEntryDialog::ColXmmcbz)->text(), QStringLiteral("红茶(赠送)"));
    EXPECT_EQ(e.totalLabel()->text(), QStringLiteral("76.00"));
    emit shortcut(&e, Qt::Key_F4)->activated();
    EXPECT_EQ(e.lineGrid()->rowCount(), 4);
    EXPECT_EQ(e.totalLabel()->text(), QStringLiteral("136.00")); // 76 + 2 × 30
    // The chosen package and its count are handed on through shared state that outlives the
    // dialog.
    EXPECT_EQ(PackageHandOver::current().name, QStringLiteral("双人餐"));
    EXPECT_EQ(PackageHandOver::current().count, 2);
    // Emptied so that a later test doesn't find this package still waiting.
    PackageHandOver::clear();

    // Once a cashier holds the table, nothing that changes its bill goes through.
    choose(QStringLiteral("A2"));
    int dialogs = 0;
    // Counts the dialogs that are opened, so the 0 below proves that the refusal comes before a
    // dialog appears.
    setDialogRunner([&](QDialog &) { return ++dialogs, int(QDialog::Rejected); });
    for (Qt::Key k : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F6}) {
        prompt->shown.clear();
        emit shortcut(&e, k)->activated();
        EXPECT_EQ(prompt->messages(), QStringList{OrderEntry::ChosenForCheckout});
    }
    prompt->shown.clear();
    // Deleting and adding don't go through a shortcut, but each has to give the same refusal,
    // hence two messages.
    e.deleteLine(0);
    e.addCurrentItem();
    EXPECT_EQ(prompt->messages(), (QStringList{OrderEntry::ChosenForCheckout, OrderEntry::ChosenForCheckout}));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(e.lineGrid()->rowCount(), 4);

    // The pre-checkout bill still prints.
    QTemporaryDir dir;
    // The preview is written to this file, so its existence shows that the bill was really drawn
    // and not merely announced.
    prompt->previewPdf = dir.filePath(QStringLiteral("bill.pdf"));
    emit shortcut(&e, Qt::Key_F7)->activated();
    EXPECT_EQ(prompt->shown.last().kind, QStringLiteral("preview"));
    EXPECT_TRUE(QFile::exists(prompt->previewPdf));
    // The margin is changed while the dialog is open, so the message also shows that the settings
    // are read at the time of printing. It must be a bare number, without a unit.
    settings->PrintLeftMargin = QStringLiteral("2厘米");
    emit shortcut(&e, Qt::Key_F7)->activated();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("“2厘米”不是有效的整数"));
}

TEST_F(TableScreensTest, CancellingAndRefreshing)
{
    TableBoardScreen board;
    board.RefreshBoard();
    // Nothing has been chosen yet, so the board asks for a table before it looks at the operator.
    board.cancelOpening();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请您先选择一个台号！"));
    board.selectTile(indexOf(board, "A2"));
    Session::current().OperatorCode = QStringLiteral("zhang");
    board.cancelOpening();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("您不是admin用户不能使用本功能！"));
    // Written with a capital on purpose: the check of the operator code ignores case.
    Session::current().OperatorCode = QStringLiteral("Admin");
    prompt->answers = {false};
    board.cancelOpening();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要取消台号为：A2 包厢的开台吗"));
    EXPECT_EQ(status("A2"), TableStatus::Occupied);
    prompt->answers = {true};
    board.cancelOpening();
    // The first check reads the database and the second the tiles, so the board has to refresh
    // itself after the cancelling.
    EXPECT_EQ(status("A2"), TableStatus::Free);
    EXPECT_EQ(board.shownTiles()[indexOf(board, "A2")].fjzt, TableStatus::Free);

    // Another workstation's opening shows by itself while the box is ticked.
    EXPECT_TRUE(board.autoRefreshTimer().isActive());
    // A short interval keeps the test from waiting for the normal one.
    board.autoRefreshTimer().setInterval(20);
    board.autoRefreshTimer().start();
    // Opens A1 in the database without telling the board, as another workstation would.
    opened(QStringLiteral("A1"));
    // The macro keeps the event loop running while it waits, without which the timer could not
    // fire, and gives up after two seconds.
    QTRY_COMPARE_WITH_TIMEOUT(board.shownTiles()[indexOf(board, "A1")].fjzt, TableStatus::Occupied, 2000);
    board.autoRefreshBox()->setChecked(false);
    EXPECT_FALSE(board.autoRefreshTimer().isActive());

    // The screens that move bills refresh an open board through the host.
    QMdiArea area;
    // Declared after the area it works in, so that it is destroyed before it.
    ScreenHost host(&area);
    // The host creates the screen through the given function and knows it by its name; the cast
    // holds because that function returns a TableBoardScreen.
    auto *hosted = static_cast<TableBoardScreen *>(
        host.open(QStringLiteral("TFormftgl"), ScreenHost::CloseKind::All, [] { return new TableBoardScreen; }));
    hosted->RefreshBoard();
    Query(server(), QStringLiteral("update ftb set fjzt='空闲' where fjh='A1'")).exec();
    // This free function is given no board and has to reach the open one through the host. The
    // event loop doesn't run between the update and the check, so the timer of the hosted board
    // can't be what brought the change.
    RefreshBoard();
    EXPECT_EQ(hosted->shownTiles()[indexOf(*hosted, "A1")].fjzt, TableStatus::Free);
}

} // namespace
