// Two workstations against one server database: on PostgreSQL when the tests
// run there, otherwise two connections on one SQLite file.
#include "TableWorkFixture.h"
#include "frontdesk/FrontCashier.h"
#include "frontdesk/TableMoves.h"
#include "admin/OperatorLog.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <chrono>
#include <future>
#include <thread>

using db::Query;
using namespace TableWork;

namespace {

const QString First = QStringLiteral("ws-first");
const QString Second = QStringLiteral("ws-second");

// A fixed time and operator name, so what choose() is given doesn't depend on the clock.
FrontCashier::Moment now()
{
    return {QDateTime(QDate(2026, 3, 1), QTime(19, 0)), QStringLiteral("收银员"), 45};
}

// The starting board: 101, 102 and 103 are occupied with one line each, worth 10, 3 × 2 = 6 and 5,
// and 201 is free. server() plays the first workstation and `other` the second.
class TwoCashiersTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Opened with the parameters of server(), so the base class must be set up first;
        // TearDown() closes it in the reverse order.
        other.open(server().params());
        addTable(server(), {QStringLiteral("101")});
        addTable(server(), {QStringLiteral("102")});
        addTable(server(), {QStringLiteral("103")});
        addTable(server(), {QStringLiteral("201"), QStringLiteral("空闲")});
        addLine(server(), QStringLiteral("101"), QStringLiteral("红茶"), 1, QStringLiteral("10"));
        addLine(server(), QStringLiteral("102"), QStringLiteral("米饭"), 3, QStringLiteral("2"));
        addLine(server(), QStringLiteral("103"), QStringLiteral("汤"), 1, QStringLiteral("5"));
    }
    void TearDown() override
    {
        other.close();
        DbTest::TearDown();
    }

    static QStringList items(db::Database &db, const QString &ws)
    {
        QStringList out;
        // Each line becomes "table|item", for example "101|红茶", sorted by table, so one comparison
        // shows which tables and which items a workstation holds.
        for (const auto &l : FrontCashier::lines(db, ws, FrontCashier::LineOrder::ByTable)) out << l.fjh + u'|' + l.xmmc;
        return out;
    }
    static QStringList tables(const QList<FrontCashier::TableRow> &rows)
    {
        QStringList out;
        for (const auto &r : rows) out << r.fjh;
        return out;
    }

    db::Database other{QStringLiteral("second-workstation")};
};

TEST_F(TwoCashiersTest, EachCashierGathersAndSeesOnlyItsOwnBill)
{
    FrontCashier::listCandidates(server(), First);
    FrontCashier::listCandidates(other, Second);
    // choose() returns a refusal text or nothing, so false means the table was taken.
    ASSERT_FALSE(FrontCashier::choose(server(), First, QStringLiteral("101"), now()));
    ASSERT_FALSE(FrontCashier::choose(other, Second, QStringLiteral("102"), now()));

    EXPECT_EQ(items(server(), First), QStringList{"101|红茶"});
    EXPECT_EQ(items(other, Second), QStringList{"102|米饭"});
    EXPECT_EQ(tables(FrontCashier::chosen(server(), First)), QStringList{"101"});
    EXPECT_EQ(tables(FrontCashier::chosen(other, Second)), QStringList{"102"});
    EXPECT_EQ(FrontCashier::total(server(), First), Money::fromInt(10));
    EXPECT_EQ(FrontCashier::total(other, Second), Money::fromInt(6));

    // The second cashier still lists 101 from before; choosing it is refused
    // by name and takes nothing.
    EXPECT_EQ(FrontCashier::choose(other, Second, QStringLiteral("101"), now()),
              QStringLiteral("餐台101 大厅已被其他收银台选择结帐，不能重复选择！"));
    // The refused choice neither adds the line of 101 to the second bill nor takes it from the
    // first.
    EXPECT_EQ(items(other, Second), QStringList{"102|米饭"});
    EXPECT_EQ(items(server(), First), QStringList{"101|红茶"});

    // Listing again shows neither cashier's tables to the other.
    FrontCashier::listCandidates(other, Second);
    EXPECT_EQ(tables(FrontCashier::candidates(other, Second)), QStringList{"103"});
    // 102 belongs to the second cashier by now but is still here: the first hasn't listed again
    // since, and candidates() gives what its last listing left, less its own choice of 101.
    EXPECT_EQ(tables(FrontCashier::candidates(server(), First)), (QStringList{"102", "103"}));

    // Giving a table back touches only the cashier's own rows.
    ASSERT_FALSE(FrontCashier::unchoose(other, Second, QStringLiteral("102")));
    EXPECT_EQ(items(server(), First), QStringList{"101|红茶"});
    // 101 is the first cashier's choice, so the second can't give it back and gets a refusal.
    EXPECT_TRUE(FrontCashier::unchoose(other, Second, QStringLiteral("101")).has_value());
    EXPECT_EQ(items(server(), First), QStringList{"101|红茶"});
}

TEST_F(TwoCashiersTest, OfTwoCashiersChoosingOneTableAtOnceTheLaterIsRefused)
{
    // The other cashier's choice is written but not yet committed when this
    // one chooses the same table.
    const db::ConnectParams params = server().params();
    std::promise<void> written;
    std::thread racer([&] {
        // The connection is opened, used and closed inside this thread, because Qt allows a
        // database connection to be used only in the thread that created it.
        db::Database w(QStringLiteral("racing-workstation"));
        w.open(params);
        {
            // The inner block ends the transaction before the connection is closed.
            db::Transaction t(w);
            EXPECT_FALSE(FrontCashier::choose(w, Second, QStringLiteral("101"), now()));
            // Lets the main thread go on only once the choice is written, so the two choices
            // always come in this order.
            written.set_value();
            // Keeps the transaction open long enough for the main thread to try the same table
            // while this choice is still uncommitted.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            t.commit();
        }
        w.close();
    });
    written.get_future().wait();
    const FrontCashier::Refusal r = FrontCashier::choose(server(), First, QStringLiteral("101"), now());
    // Joined before the checks, so the other choice is committed and its connection closed when
    // the rows are read.
    racer.join();

    EXPECT_EQ(r.value_or(QString()), QStringLiteral("餐台101 大厅已被其他收银台选择结帐，不能重复选择！"));
    // The refused cashier is left without any of the lines, not with a half-gathered bill.
    EXPECT_TRUE(items(server(), First).isEmpty());
    EXPECT_EQ(items(server(), Second), QStringList{"101|红茶"});
}

TEST_F(TwoCashiersTest, ChangeOntoATableOpenedMeanwhileElsewhereMovesNothing)
{
    // This workstation listed 201 as free; the other one opens it.
    ASSERT_TRUE(TableMoves::tableNames(server(), QStringLiteral("空闲")).contains(nameOf(QStringLiteral("201"))));
    // The other workstation gives 201 its own bill number and an xhrs of 6, values that a change
    // overwriting the table would destroy.
    Query(other, QStringLiteral("update ftb set fjzt='占用',zdlsh='ZD-OTHER',xhrs=6 where fjh='201'")).exec();

    EXPECT_EQ(TableMoves::change(server(), QStringLiteral("101"), QStringLiteral("201")),
              QStringLiteral("餐台201 大厅现在是占用状态，不能换台！"));
    // The line of 101 has stayed where it was, read through the other connection and so from the
    // database itself.
    EXPECT_EQ(lineCount(other, QStringLiteral("101")), 1);
    EXPECT_EQ(lineCount(other, QStringLiteral("201")), 0);
    EXPECT_EQ(status(other, QStringLiteral("101")), QStringLiteral("占用"));
    Query q(other, QStringLiteral("select zdlsh,xhrs from ftb where fjh='201'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("zdlsh")), QStringLiteral("ZD-OTHER"));
    // Bill number and xhrs are still those of the other workstation, so the refused change wrote
    // nothing to 201.
    EXPECT_EQ(q.integer(QStringLiteral("xhrs")), 6);
}

// The second workstation is gone with 101 and 102 chosen: a cashier with the
// front-desk right takes 101 back, and only 101; the log names it.
TEST_F(TwoCashiersTest, AnotherWorkstationsChoiceIsReleasedOnlyWithTheFrontDeskRight)
{
    ASSERT_FALSE(FrontCashier::choose(other, Second, QStringLiteral("101"), now()));
    ASSERT_FALSE(FrontCashier::choose(other, Second, QStringLiteral("102"), now()));
    ASSERT_FALSE(FrontCashier::choose(server(), First, QStringLiteral("103"), now()));
    // A fixed moment, whose date also serves as both ends of the log query below.
    const QDateTime at(QDate(2026, 3, 1), QTime(20, 15, 30));
    const FrontCashier::Releaser cashier{QStringLiteral("c01"), QStringLiteral("收银员"), at};
    const FrontCashier::Releaser admin{QStringLiteral("ADMIN"), QStringLiteral("管理员"), at};

    // Each row fails for a different reason. c01 has no right yet, while ADMIN gets as far as the
    // checks on the table itself, though this test enters no right for it.
    const struct {
        const char *what;
        FrontCashier::Releaser who;
        const char *fjh;
        QString refusal;
    } refused[] = {
        {"no right", cashier, "101", QStringLiteral("您没有前台收银的权限，不能释放餐台！")},
        {"not chosen", admin, "201", QStringLiteral("餐台201 大厅没有被其他收银台选择结帐！")},
        {"own choice", admin, "103", QStringLiteral("餐台103 大厅是本收银台选择的，双击准备结帐餐台即可退回！")},
        {"no table", admin, "999", QStringLiteral("没有找到餐台999！")},
    };
    for (const auto &c : refused)
        EXPECT_EQ(FrontCashier::release(server(), First, QString::fromLatin1(c.fjh), c.who).value_or(QString()), c.refusal)
            << c.what;
    // After four refusals both tables of the second workstation are still chosen, with their
    // lines.
    EXPECT_EQ(items(other, Second), (QStringList{"101|红茶", "102|米饭"}));

    Query(server(), QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values('c01','s_qtcy','治疗收费管理')"))
        .exec();
    // The same cashier and table as the first refused case; only the right entered above has
    // changed.
    ASSERT_FALSE(FrontCashier::release(server(), First, QStringLiteral("101"), cashier));
    EXPECT_EQ(items(other, Second), QStringList{"102|米饭"});
    EXPECT_EQ(tables(FrontCashier::chosen(other, Second)), QStringList{"102"});
    // Releasing a table doesn't choose it: the first workstation still has 103 alone until it
    // takes 101 below.
    EXPECT_EQ(items(server(), First), QStringList{"103|汤"});
    const auto log = OperatorLog::query(server(), at.date(), at.date());
    // Only the release that succeeded is in the log; the refused attempts left no entry.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].yhmc, QStringLiteral("收银员"));
    EXPECT_EQ(log[0].sbsj, QStringLiteral("释放餐台：101 大厅（101），原收银台ws-second"));

    // Free again: this cashier chooses it with its lines.
    ASSERT_FALSE(FrontCashier::choose(server(), First, QStringLiteral("101"), now()));
    // 101 comes first although 103 was chosen earlier, because the lines are read by table.
    EXPECT_EQ(items(server(), First), (QStringList{"101|红茶", "103|汤"}));
}

} // namespace
