/*
 * Tests the work on an occupied table: adding, editing, deleting, returning and giving lines, the
 * kitchen flags and the printed pre-checkout bill. The fixture opens table A1 with four items on
 * the menu; tests add lines through add() and read them back from the database. The changing calls
 * answer with an optional refusal text, so EXPECT_FALSE around such a call means that it
 * succeeded. Several tests play a second workstation through a connection of its own, either
 * changing the table behind this one's back or waiting on a row lock that this one holds.
 */
#include "frontdesk/LineChanges.h"
#include "frontdesk/OrderEntry.h"
#include "frontdesk/PreCheckoutBillLayout.h"
#include "frontdesk/TableBoard.h"
#include "frontdesk/TableMoves.h"
#include "frontdesk/TableOpening.h"
#include "core/db/Transaction.h"
#include "frontdesk/TableBoardFixture.h"
#include "support/PdfText.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>

namespace {

using db::Query;

class OrderEntryTest : public TableWorkTest {
protected:
    void SetUp() override
    {
        TableWorkTest::SetUp();
        table(QStringLiteral("A1"));
        opened(QStringLiteral("A1"));
        // The four items are picked for the cases below: codes that share a beginning (HC, HSR,
        // HS), one small class used twice, a bar item beside kitchen items, and a price of 0.3333
        // that forces rounding.
        item(QStringLiteral("红茶"), QStringLiteral("HC"), QStringLiteral("吧台"), QStringLiteral("饮料"), "8");
        item(QStringLiteral("红烧肉"), QStringLiteral("HSR"), QStringLiteral("厨部"), QStringLiteral("热菜"), "38");
        item(QStringLiteral("凉拌黄瓜"), QStringLiteral("LBHG"), QStringLiteral("厨部"), QStringLiteral("凉菜"), "0.3333");
        item(QStringLiteral("花生"), QStringLiteral("HS"), QStringLiteral("其它"), QStringLiteral("凉菜"), "5");
    }
    // Orders one item and returns the new line's iid for later edits. A refusal fails the test
    // here, so callers need not check for one.
    qint64 add(const char *name, double quantity, const QString &fjh = QStringLiteral("A1"))
    {
        qint64 iid = 0;
        EXPECT_FALSE(OrderEntry::addLine(server(), fjh, fjh + QStringLiteral(" 大厅"), choice(QString::fromUtf8(name)),
                                         quantity, who(), &iid));
        return iid;
    }
    // The text of the table's pre-checkout bill as printed.
    static QString printed(const PreCheckoutBillLayout &bill)
    {
        // The directory is deleted when this function returns, so the text has to be read out of
        // the PDF before then.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("bill.pdf"));
        EXPECT_TRUE(bill.toPdf(pdf));
        return PdfText::text(pdf);
    }
    // The numbers of A1's lines in the order lines() gives them, as text so that they compare
    // directly with a list of literals.
    QStringList numbers()
    {
        QStringList out;
        for (const ConsumptionLine &l : lines(QStringLiteral("A1"))) out << QString::number(l.xh);
        return out;
    }
    // Another workstation adds `item` to A1 while `holder` keeps the table's
    // row locked: the addition must wait for the holder's commit.
    std::optional<QString> addWhileHeld(db::Transaction &holder, const ChargeItemChoice &item, const char *waitedFor)
    {
        // The worker writes these locals by reference, so the function must not return before
        // wait(). Only done is read while the worker runs, hence the atomic; refusal and error are
        // read after the wait.
        std::optional<QString> refusal;
        QString error;
        std::atomic<bool> done{false};
        QThread *waiter = QThread::create([&] {
            {
                // A Qt SQL connection may be used only in the thread that created it, so the
                // worker opens one of its own. The inner block destroys it before
                // removeDatabase(), which must not run while the connection is still in use.
                db::Database other(QStringLiteral("order-worker"));
                other.open(server().params());
                try {
                    refusal = OrderEntry::addLine(other, QStringLiteral("A1"), QStringLiteral("A1 大厅"), item, 1, who());
                } catch (const std::exception &e) {
                    error = QString::fromUtf8(e.what());
                }
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("order-worker"));
            done = true;
        });
        waiter->start();
        // Gives the worker half a second to connect and reach the locked row; if the addition had
        // gone through in that time, done would be true.
        QThread::msleep(500);
        EXPECT_FALSE(done) << waitedFor;
        // The commit has to come before the wait: the worker is waiting for this lock, and waiting
        // for the worker first would never end.
        holder.commit();
        waiter->wait();
        // QThread::create() hands the thread object to the caller, who deletes it once it has
        // finished.
        delete waiter;
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return refusal;
    }
};

TEST_F(OrderEntryTest, ItemSearchMatchesTheStartOfThePinyinCodeWithinACategory)
{
    const struct {
        const char *search, *category;
        QStringList names;
    } cases[] = {
        {"", "所有类别", {"红茶", "红烧肉", "花生", "凉拌黄瓜"}},
        {"HS", "所有类别", {"红烧肉", "花生"}},
        {"hs", "所有类别", {"红烧肉", "花生"}},
        {"S", "所有类别", {}},          // not inside the code
        {"红", "所有类别", {}},         // not the name
        {"", "凉菜", {"花生", "凉拌黄瓜"}},
        {"H", "凉菜", {"花生"}},
        {"%", "所有类别", {}},          // typed wildcards are text
    };
    // The lists are compared in order as well: 凉拌黄瓜 was registered before 花生 but is expected after
    // it. HS finds the codes HSR and HS but not HC, and H within 凉菜 leaves 花生 alone, as the other
    // H items belong to other classes.
    for (const auto &c : cases) {
        QStringList names;
        for (const ChargeItemChoice &i :
             OrderEntry::items(server(), QString::fromUtf8(c.search), QString::fromUtf8(c.category)))
            names << i.xmmc;
        EXPECT_EQ(names, c.names) << c.search << " / " << c.category;
    }
    // Four items give three classes, since 凉菜 is listed once although two items share it.
    EXPECT_EQ(OrderEntry::categories(server()), (QStringList{"凉菜", "热菜", "饮料"}));
}

TEST_F(OrderEntryTest, AnAddedLineCarriesTheOpeningAndTheItem)
{
    // The call names just the table, the item, the quantity and the operator; the bill number,
    // guests and waiter checked below have to come from the opening.
    add("凉拌黄瓜", 1.5);
    add("红茶", -2);
    const auto l = lines(QStringLiteral("A1"));
    ASSERT_EQ(l.size(), 2);
    const ConsumptionLine &a = l[0];
    EXPECT_EQ(a.xh, 1);
    EXPECT_EQ(a.Fjmc, QStringLiteral("A1 大厅"));
    EXPECT_EQ(a.Zdlsh, QStringLiteral("XH25120100100001"));
    EXPECT_EQ(a.reallsh, a.Zdlsh);
    EXPECT_EQ(a.Sgdh, QStringLiteral("S9"));
    EXPECT_EQ(a.Rs, 4);
    EXPECT_EQ(a.Fwy, QStringLiteral("小王"));
    EXPECT_EQ(a.Czy, QStringLiteral("张三"));
    EXPECT_EQ(a.Djsj, now());
    EXPECT_EQ(a.Djrq, now().date());
    EXPECT_EQ(a.xmmcbz, QStringLiteral("凉拌黄瓜"));
    EXPECT_EQ(a.Pyjsm, QStringLiteral("LBHG"));
    EXPECT_EQ(a.dl, QStringLiteral("厨部"));
    EXPECT_EQ(a.xl, QStringLiteral("凉菜"));
    EXPECT_EQ(a.dw, QStringLiteral("份"));
    // 1.5 × 0.3333 = 0.49995, half to even at four decimals.
    EXPECT_EQ(a.Xsje.toPlainString(), QStringLiteral("0.5"));
    // With a Zkd of 10 nothing is taken off, so the amount and the unit price after discount equal
    // those before it.
    EXPECT_EQ(a.Zkhje, a.Xsje);
    EXPECT_EQ(a.zkdj, a.Yfhdj);
    EXPECT_EQ(a.Zkd, 10);
    EXPECT_EQ(a.Dyf, QStringLiteral("否"));
    EXPECT_TRUE(a.stands());
    EXPECT_EQ(l[1].xh, 2);
    // -2 × 8 = -16: a negative quantity is accepted and gives a negative amount.
    EXPECT_EQ(l[1].Xsje.toPlainString(), QStringLiteral("-16"));
    EXPECT_FALSE(l[1].stands()); // drawn in red
    EXPECT_EQ(text(QStringLiteral("select hbbz from ftxhmxlsb where xh=1")), QStringLiteral("N"));
}

// Needs no database, hence TEST and no fixture. An empty optional means that the text is not a
// quantity; 1e2 is refused although an ordinary number parser reads it as 100.
TEST(OrderEntryQuantity, OnlyAPlainFiniteNumberIsAQuantity)
{
    EXPECT_EQ(OrderEntry::quantity(QString()), 1.0); // an empty box orders one
    // Spaces around the number are ignored.
    EXPECT_EQ(OrderEntry::quantity(QStringLiteral(" 2.5 ")), 2.5);
    // A line of quantity NaN would cost 0 and never lower the stock.
    for (const char *bad : {"nan", "inf", "-inf", "1e2", "2o", "1,5", "两"})
        EXPECT_FALSE(OrderEntry::quantity(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST_F(OrderEntryTest, DeletingRenumbersTheRestInEntryOrder)
{
    const struct {
        int removed; // 0-based among the lines at the time
        QStringList after;
    } cases[] = {{1, {"1", "2"}}, {0, {"1"}}, {0, {}}};
    // The braces evaluate the calls from left to right, so the lines are numbered 1 tea, 2 pork, 3
    // peanuts. Removing index 1 takes the pork and the peanuts become 2; removing index 0 takes
    // the tea and the peanuts become 1; the last removal leaves nothing.
    QList<qint64> ids{add("红茶", 1), add("红烧肉", 1), add("花生", 1)};
    for (const auto &c : cases) {
        // takeAt() drops the id from the list too, so the next index again counts among the lines
        // that remain.
        EXPECT_FALSE(OrderEntry::deleteLine(server(), QStringLiteral("A1"), ids.takeAt(c.removed)));
        EXPECT_EQ(numbers(), c.after);
    }
    // Numbering goes on from the largest number left.
    add("红茶", 1);
    add("红茶", 1);
    // No line was left, so numbering starts at 1 again.
    EXPECT_EQ(numbers(), (QStringList{"1", "2"}));
}

TEST_F(OrderEntryTest, EveryChangeIsRefusedOnceACashierChoseTheTable)
{
    const qint64 tea = add("红茶", 3);
    add("红烧肉", 1);
    // The choice is made after the lines exist and before any change is tried, so each case below
    // meets a table already chosen.
    choose(QStringLiteral("A1"));
    const ConsumptionLine line = *OpenLines::byIid(server(), tea);
    using Change = std::function<OrderEntry::Refusal()>;
    const struct {
        const char *what;
        Change change;
    } cases[] = {
        {"add", [&] { return OrderEntry::addLine(server(), QStringLiteral("A1"), {}, choice(QStringLiteral("花生")), 1, who()); }},
        {"delete", [&] { return OrderEntry::deleteLine(server(), QStringLiteral("A1"), tea); }},
        {"return", [&] { return LineChanges::returnLine(server(), line, QStringLiteral("1"), {}, who()); }},
        {"gift", [&] { return LineChanges::giftLine(server(), line, {}, {}); }},
        {"package", [&] {
             return LineChanges::applyPackage(server(), QStringLiteral("A1"), QStringLiteral("无"), QStringLiteral("1"),
                                              true, who());
         }},
    };
    // The cases share one table and run in turn; that works because a refused change must leave
    // the lines as they were, which is checked next.
    for (const auto &c : cases) EXPECT_EQ(c.change(), OrderEntry::ChosenForCheckout) << c.what;
    const auto after = lines(QStringLiteral("A1"));
    ASSERT_EQ(after.size(), 2);
    // Still 3 × 8 = 24, so neither the return nor the gift touched the tea.
    EXPECT_EQ(after[0].Xsje.toPlainString(), QStringLiteral("24"));
    // The refused return must not leave a record in tdyyb either.
    EXPECT_EQ(count(QStringLiteral("select count(*) from tdyyb")), 0);

    // The kitchen flags stay available.
    EXPECT_FALSE(OrderEntry::sendToKitchen(server(), QStringLiteral("A1")));
}

// A cashier choosing the table and a waiter adding to it at the same moment:
// the addition waits for the choice and is then refused, so the cashier's
// copy of the lines is the whole bill.
TEST_F(OrderEntryTest, AnAdditionWaitsForAChoiceInProgressAndIsRefused)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "needs two server connections";
    add("红茶", 1);
    // Looked up before the lock is taken, so that the worker has nothing to do but the addition.
    const ChargeItemChoice pork = choice(QStringLiteral("红烧肉"));
    db::Transaction cashier(server());
    // Takes the lock on A1's row and keeps it until addWhileHeld() commits. The choice that
    // follows belongs to the same transaction, so the other connection cannot see it before the
    // lock is released.
    Query(server(), cashier.lockForUpdate(QStringLiteral("select fjh from ftb where fjh='A1'"))).exec();
    choose(QStringLiteral("A1"));

    const std::optional<QString> refusal = addWhileHeld(cashier, pork, "the addition did not wait for the choice");
    EXPECT_EQ(refusal, OrderEntry::ChosenForCheckout);
    // Just the tea ordered at the start: the refused pork was not written.
    EXPECT_EQ(lines(QStringLiteral("A1")).size(), 1);
}

// Another workstation frees, moves or reserves the table while this one still
// shows it: every change made from the stale screen is refused and writes
// nothing, so the next party inherits no line.
TEST_F(OrderEntryTest, EveryChangeIsRefusedOnceAnotherWorkstationFreedTheTable)
{
    // The destination for the "moved" case.
    table(QStringLiteral("A2"));
    db::Database other(QStringLiteral("second-workstation"));
    other.open(server().params());
    const QString bill = QStringLiteral("XH25120100100001");
    // Three ways for A1 to stop being occupied, each with the state it leaves behind, because the
    // refusal text is built from that state.
    const struct {
        const char *what;
        std::function<void()> elsewhere;
        const char *fjzt;
    } ways[] = {
        {"cancelled", [&] { EXPECT_FALSE(TableBoard::cancelOpening(other, QStringLiteral("A1"))); }, "空闲"},
        {"moved", [&] { EXPECT_FALSE(TableMoves::change(other, QStringLiteral("A1"), QStringLiteral("A2"))); }, "空闲"},
        {"reserved",
         [&] {
             EXPECT_FALSE(TableBoard::cancelOpening(other, QStringLiteral("A1")));
             Query(other, QStringLiteral("update ftb set fjzt='预订' where fjh='A1'")).exec();
         },
         "预订"},
    };
    for (const auto &way : ways) {
        // Each pass starts afresh: the lines are cleared, A2 is freed again after a move has
        // filled it, and A1 is opened under the same bill number.
        Query(server(), QStringLiteral("delete from ftxhmxlsb")).exec();
        Query(server(), QStringLiteral("update ftb set fjzt='空闲' where fjh='A2'")).exec();
        opened(QStringLiteral("A1"), bill);
        // Read before the other workstation acts, so this is the outdated copy that a screen would
        // still be showing.
        const ConsumptionLine line = *OpenLines::byIid(server(), add("红茶", 3));
        way.elsewhere();
        // Counted after the other workstation's change, which may itself alter the lines; a later
        // difference can then come only from the calls that should be refused.
        const qint64 stored = count(QStringLiteral("select count(*) from ftxhmxlsb"));

        const QString fjzt = QString::fromUtf8(way.fjzt);
        using Change = std::function<std::optional<QString>()>;
        const struct {
            const char *what;
            Change change;
            QString refusal;
        } cases[] = {
            {"add", [&] { return OrderEntry::addLine(server(), QStringLiteral("A1"), {}, choice(QStringLiteral("花生")), 1, who()); },
             OrderEntry::notOccupied(fjzt)},
            {"delete", [&] { return OrderEntry::deleteLine(server(), QStringLiteral("A1"), line.iid); },
             OrderEntry::notOccupied(fjzt)},
            {"return", [&] { return LineChanges::returnLine(server(), line, QStringLiteral("1"), {}, who()); },
             OrderEntry::notOccupied(fjzt)},
            {"gift", [&] { return LineChanges::giftLine(server(), line, {}, {}); }, OrderEntry::notOccupied(fjzt)},
            {"package",
             [&] {
                 return LineChanges::applyPackage(server(), QStringLiteral("A1"), QStringLiteral("无"),
                                                  QStringLiteral("1"), false, who());
             },
             OrderEntry::notOccupied(fjzt)},
            {"opening data",
             [&] {
                 return TableOpening::edit(server(), OpeningData{QStringLiteral("A1"), QStringLiteral("M2"),
                                                                 QStringLiteral("小赵"), 5, bill});
             },
             TableOpening::notOccupied(fjzt)},
        };
        // The opening data has its own refusal text from TableOpening, while the five line changes
        // share the one from OrderEntry.
        for (const auto &c : cases) EXPECT_EQ(c.change(), c.refusal) << way.what << " / " << c.what;
        EXPECT_EQ(count(QStringLiteral("select count(*) from ftxhmxlsb")), stored) << way.what;
        // The total above shows that no line was added or lost anywhere, and this one that none
        // hangs on the freed table for the next party to inherit.
        EXPECT_EQ(count(QStringLiteral("select count(*) from ftxhmxlsb where fjh='A1'")), 0) << way.what;
        const TableRow t = *TableBoard::table(server(), QStringLiteral("A1"));
        EXPECT_EQ(t.fjzt, fjzt) << way.what;
        // 小赵 is the waiter the refused edit tried to write.
        EXPECT_NE(t.fwy, QStringLiteral("小赵")) << way.what;
    }

    // Opened again by the next party: the old party's editor keeps its hands
    // off the new opening.
    const auto next = TableOpening::open(other, OpeningData{QStringLiteral("A1"), QStringLiteral("N1"), QStringLiteral("小周"), 2, {}},
                                         QStringLiteral("002"), now());
    // The last pass left A1 reserved, so this also shows that a reserved table can be opened.
    ASSERT_FALSE(next.refusal);
    // The bill number tells one opening from the next. The table is occupied again, so its state
    // alone would let this edit through; the old number is what gets it refused.
    EXPECT_EQ(TableOpening::edit(server(), OpeningData{QStringLiteral("A1"), QStringLiteral("M2"), QStringLiteral("小赵"), 5, bill}),
              TableOpening::OpenedAgain);
    EXPECT_EQ(TableBoard::table(server(), QStringLiteral("A1"))->fwy, QStringLiteral("小周"));
    // The same edit with the new opening's number goes through, so the number was the only
    // obstacle.
    EXPECT_FALSE(TableOpening::edit(server(), OpeningData{QStringLiteral("A1"), QStringLiteral("M2"), QStringLiteral("小赵"), 5,
                                                          next.zdlsh}));
    EXPECT_EQ(TableBoard::table(server(), QStringLiteral("A1"))->fwy, QStringLiteral("小赵"));
    other.close();
}

// The other workstation's cancelling is under way when an addition starts:
// the addition waits for it and is then refused.
TEST_F(OrderEntryTest, AnAdditionWaitsForACancellingInProgressAndIsRefused)
{
    add("红茶", 1);
    const ChargeItemChoice pork = choice(QStringLiteral("红烧肉"));
    // The transaction begins before the cancelling, so the cancelling stays uncommitted and its
    // lock held until addWhileHeld() commits.
    db::Transaction cancelling(server());
    ASSERT_FALSE(TableBoard::cancelOpening(server(), QStringLiteral("A1")));

    const std::optional<QString> refusal = addWhileHeld(cancelling, pork, "the addition did not wait for the cancelling");
    EXPECT_EQ(refusal, OrderEntry::notOccupied(QStringLiteral("空闲")));
    // The cancelling removed the tea and the refused pork was not added, so no line remains.
    EXPECT_EQ(lines(QStringLiteral("A1")).size(), 0);
}

TEST_F(OrderEntryTest, KitchenFlags)
{
    add("红茶", 1);
    const qint64 pork = add("红烧肉", 1);
    // One unsent kitchen line flags the whole table.
    EXPECT_FALSE(OrderEntry::sendToKitchen(server(), QStringLiteral("A1")));
    EXPECT_EQ(column(QStringLiteral("select dyf from ftxhmxlsb order by iid")), (QStringList{"是", "是"}));
    // Everything was flagged by the first call, so a second one finds nothing unsent.
    EXPECT_EQ(OrderEntry::sendToKitchen(server(), QStringLiteral("A1")), OrderEntry::NothingToPrint);

    OrderEntry::allowKitchenReprint(server(), QStringLiteral("A1"));
    // Read after the reprint was allowed, so that the copies carry the flags as reset.
    const auto l = lines(QStringLiteral("A1"));
    // Sent singly, the tea is refused because it is a bar item, and its flag stays 否; sending the
    // whole table had flagged it along with the pork.
    EXPECT_EQ(OrderEntry::sendLineToKitchen(server(), l[0]), OrderEntry::NothingToPrint);
    EXPECT_FALSE(OrderEntry::sendLineToKitchen(server(), l[1]));
    EXPECT_EQ(column(QStringLiteral("select dyf from ftxhmxlsb order by iid")), (QStringList{"否", "是"}));

    EXPECT_FALSE(OrderEntry::editLine(server(), pork, QStringLiteral("Kwsm"), QStringLiteral("少辣")));
    EXPECT_EQ(OpenLines::byIid(server(), pork)->Kwsm, QStringLiteral("少辣"));
    // A column that may not be edited throws instead of giving a refusal text, as no user input
    // can lead there.
    EXPECT_THROW(OrderEntry::editLine(server(), pork, QStringLiteral("xsje"), QStringLiteral("0")), std::exception);
}

// Name, unit, operator, kitchen flag, taste note and waiter are typed in
// place; a return or gift line keeps its marked name.
TEST_F(OrderEntryTest, LineColumnsTypedInPlaceAndTheMarkedNamesKept)
{
    const qint64 pork = add("红烧肉", 2);
    const qint64 tea = add("红茶", 1);
    // Returning 1 of the 2 pork portions adds a separate line, found below as the last one, and
    // leaves the pork line with its own name. The gift instead marks the tea line itself, so tea
    // is still the id to look under.
    ASSERT_FALSE(LineChanges::returnLine(server(), *OpenLines::byIid(server(), pork), QStringLiteral("1"), {}, who()));
    ASSERT_FALSE(LineChanges::giftLine(server(), *OpenLines::byIid(server(), tea), QStringLiteral("1"), {}));
    const qint64 returned = lines(QStringLiteral("A1")).last().iid;
    // The cases run in order on the same lines, so a refused edit must keep what an earlier case
    // stored: after the first, the pork is called 红烧肉(大份). The long taste note has 61 characters,
    // one more than the limit of 60.
    const struct {
        const char *column, *typed;
        const char *refusal; // nullptr: stored, trimmed
        qint64 line = 0;     // 0: the pork line
        bool throws = false;
    } cases[] = {
        {"xmmcbz", " 红烧肉(大份) ", nullptr},
        // A marker typed onto a charged line would log it as returned or list it as given.
        {"xmmcbz", "红烧肉(退单)", "项目名称不能含有“退单”或“赠送”，退单请用“退单(F3)”，赠送请用“赠送(F6)”！"},
        {"xmmcbz", "红烧肉(赠送)", "项目名称不能含有“退单”或“赠送”，退单请用“退单(F3)”，赠送请用“赠送(F6)”！"},
        {"xmmcbz", "赠送果盘", "项目名称不能含有“退单”或“赠送”，退单请用“退单(F3)”，赠送请用“赠送(F6)”！"},
        {"dw", "斤", nullptr},
        {"Czy", "别人", nullptr},
        {"Dyf", " 是 ", nullptr},
        {"Dyf", "Y", "打印否只能填“是”或“否”！"},
        {"Kwsm", " 少盐 ", nullptr},
        {"Kwsm", "123456789012345678901234567890123456789012345678901234567890X", "口味说明不能超过60个字！"},
        {"Fwy", "小王", nullptr},
        {"xmmcbz", "红烧肉", "退单或赠送的项目名称不能修改！", returned},
        {"xmmcbz", "红茶", "退单或赠送的项目名称不能修改！", tea},
        {"Kwsm", "少糖", nullptr, tea},
        {"xsje", "0", nullptr, 0, true},
    };
    for (const auto &c : cases) {
        const QString column = QString::fromLatin1(c.column), typed = QString::fromUtf8(c.typed);
        const qint64 line = c.line ? c.line : pork;
        if (c.throws) {
            EXPECT_THROW(OrderEntry::editLine(server(), line, column, typed), std::exception) << c.column;
            EXPECT_FALSE(OrderEntry::isEditableColumn(column)) << c.column;
            continue;
        }
        // Read just before the edit, as the value a refusal has to leave in place.
        const QString before = text(QStringLiteral("select %1 from ftxhmxlsb where iid=%2").arg(column).arg(line));
        const auto r = OrderEntry::editLine(server(), line, column, typed);
        // A missing refusal becomes an empty string on both sides, so one comparison covers
        // success and refusal alike.
        EXPECT_EQ(r.value_or(QString()), c.refusal ? QString::fromUtf8(c.refusal) : QString()) << c.column << c.typed;
        // An accepted text is stored without its outer spaces, so " 是 " is expected back as "是".
        EXPECT_EQ(text(QStringLiteral("select %1 from ftxhmxlsb where iid=%2").arg(column).arg(line)),
                  c.refusal ? before : typed.trimmed())
            << c.column << c.typed;
    }
    EXPECT_EQ(OpenLines::byIid(server(), returned)->xmmcbz, QStringLiteral("红烧肉(退单)"));
    EXPECT_EQ(OpenLines::byIid(server(), tea)->xmmcbz, QStringLiteral("红茶(赠送)"));
}

TEST_F(OrderEntryTest, PreCheckoutBillGroupsByCategory)
{
    add("红烧肉", 2);
    add("红茶", 1);
    add("凉拌黄瓜", 3);
    Query(server(), QStringLiteral("update dycsb set gsmc='推拿馆',dz='谢谢惠顾'")).exec();
    // B9 was never set up, so there is no bill to print and the result is empty.
    EXPECT_FALSE(PreCheckoutBillLayout::forTable(server(), QStringLiteral("B9"), 20));
    const auto bill = PreCheckoutBillLayout::forTable(server(), QStringLiteral("A1"), 20);
    ASSERT_TRUE(bill);
    EXPECT_EQ(bill->layout().text(QStringLiteral("qrfjh")), QStringLiteral("A1 大厅"));
    // The last argument of forTable() ends up as the page's left margin.
    EXPECT_EQ(bill->layout().page.left, 20);
    const QString t = printed(*bill);
    // The kitchen group holds pork 2 × 38 = 76.00 and cucumber 3 × 0.3333 = 0.9999, printed as
    // 1.00, which makes 77.00; with the tea's 8.00 the total is 85.00.
    for (const char *expected : {"推拿馆", "预打印结算单", "A1 大厅", "2025-12-01 12:30:05", "结帐前预打印", "小计栏：",
                                 "8.00", "77.00", "总计栏：", "85.00", "谢谢惠顾"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(expected))) << expected;
    // 吧台 first: its subtotal comes before the kitchen's.
    EXPECT_LT(t.indexOf(QStringLiteral("红茶")), t.indexOf(QStringLiteral("红烧肉")));
}

// A unit price prints with the decimals it keeps, so that price × quantity
// is the amount printed beside it.
TEST_F(OrderEntryTest, PreCheckoutBillPrintsAUnitPriceWithItsDecimals)
{
    item(QStringLiteral("姜茶"), QStringLiteral("JC"), QStringLiteral("吧台"), QStringLiteral("饮料"), "18.885");
    add("姜茶", 2);
    const auto bill = PreCheckoutBillLayout::forTable(server(), QStringLiteral("A1"), 20);
    ASSERT_TRUE(bill);
    const QString t = printed(*bill);
    // 18.885 × 2 = 37.77 exactly. A price shortened to 18.89 would suggest 37.78 and contradict
    // the amount next to it.
    EXPECT_TRUE(t.contains(QStringLiteral("18.885"))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("18.89"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("37.77"))) << t.toStdString();
}

// Each line prints as the checkout will charge it and its receipt print it,
// and every subtotal and total is the sum of the lines printed: three lines
// of 0.335 and 33.33 × 1.5 print 0.34 each and 49.98, 1.02 and 51.00; the
// same tea ordered twice is one line of 0.67, as the receipt has it.
TEST_F(OrderEntryTest, PreCheckoutBillPrintsLinesAsChargedAndAddsThemUp)
{
    Query(server(), QStringLiteral("delete from ftxhmxlsb")).exec();
    for (const char *tea : {"菊花茶", "玫瑰茶", "柠檬茶"})
        item(QString::fromUtf8(tea), QStringLiteral("T"), QStringLiteral("吧台"), QStringLiteral("饮料"), "0.335");
    item(QStringLiteral("推拿"), QStringLiteral("TN"), QStringLiteral("厨部"), QStringLiteral("热菜"), "33.33");
    // The 推拿 line is entered between the teas, so entry order differs from the grouping by
    // category on the bill.
    add("菊花茶", 1);
    add("推拿", 1.5);
    add("玫瑰茶", 1);
    add("柠檬茶", 1);
    auto bill = PreCheckoutBillLayout::forTable(server(), QStringLiteral("A1"), 20);
    ASSERT_TRUE(bill);
    QString t = printed(*bill);
    EXPECT_EQ(t.count(QStringLiteral("0.34")), 3) << t.toStdString(); // each amount; the prices are 0.335
    // Unrounded, the lines add up to 3 × 0.335 + 49.995 = 51.00. The teas print as 3 × 0.34 =
    // 1.02, which leaves 51.00 - 1.02 = 49.98 for the last line, not the 50.00 it would round to
    // alone.
    for (const char *printed : {"0.335", "1.02", "49.98", "51.00"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(printed))) << printed << t.toStdString();
    // Looks for 1.00 and 50.00, the figures that rounding each group by itself would give. The
    // character before the number must not be a digit, or the 1.00 inside 51.00 would match.
    EXPECT_FALSE(t.contains(QRegularExpression(QStringLiteral("(^|[^0-9])(1|50)\\.00")))) << t.toStdString();

    Query(server(), QStringLiteral("delete from ftxhmxlsb")).exec();
    // The two orders of the same tea are kept apart by another line, so joining them cannot depend
    // on their being neighbours.
    add("菊花茶", 1);
    add("推拿", 1.5);
    add("菊花茶", 1);
    bill = PreCheckoutBillLayout::forTable(server(), QStringLiteral("A1"), 20);
    ASSERT_TRUE(bill);
    t = printed(*bill);
    // Joined, the tea is 2 × 0.335 = 0.67. The whole is 0.67 + 49.995 = 50.665, which goes to the
    // even 50.66, and 50.66 - 0.67 leaves 49.99 for the other line.
    for (const char *printed : {"0.67", "49.99", "50.66"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(printed))) << printed << t.toStdString();
    // 0.34 would appear if the two teas were still rounded one by one.
    EXPECT_FALSE(t.contains(QStringLiteral("0.34"))) << t.toStdString();
    EXPECT_EQ(t.count(QStringLiteral("菊花茶")), 1) << t.toStdString();
}

} // namespace
