/*
 * Checks how FrontCashier gathers open tables onto one workstation's bill and gives them back.
 * SetUp writes tables and order lines and lists the candidates; the tests then call choose and
 * unchoose and read the result through lines, candidates, chosen and total, or straight from the
 * ftjzmxlsb rows. Both calls answer with a message when they refuse, so a false result means
 * success. The package hand-over is state outside the database and is cleared on its own after
 * each test.
 */
#include "TableWorkFixture.h"
#include "frontdesk/CheckoutHandOver.h"
#include "frontdesk/FrontCashier.h"

#include "core/db/Query.h"

#include <QSet>

using db::Query;
using namespace TableWork;

namespace {

const QString Ws = QStringLiteral("ws-1");
const QDate Day(2026, 3, 1);

// Fixes the clock and the cashier for one choice, so the billed time follows from the argument
// alone: 20:46 against a start at 18:00 is 2 * 60 + 46 = 166 minutes, whenever the test runs.
FrontCashier::Moment at(QTime t)
{
    return {QDateTime(Day, t), QStringLiteral("收银员"), 45};
}

class FrontCashierTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // 101 charges 6 an hour from 18:00; 102 charges nothing.
        addTable(server(), {QStringLiteral("101"), QStringLiteral("占用"), 4, true, QStringLiteral("6")});
        addTable(server(), {QStringLiteral("102")});
        addTable(server(), {QStringLiteral("201"), QStringLiteral("空闲")});
        // The lines of 101 are entered around the one of 102, so entry order differs from table
        // order and the numbering by table has something to regroup.
        addLine(server(), QStringLiteral("101"), QStringLiteral("红茶"), 1, QStringLiteral("10"));
        addLine(server(), QStringLiteral("102"), QStringLiteral("米饭"), 3, QStringLiteral("2"));
        addLine(server(), QStringLiteral("101"), QStringLiteral("绿茶"), 2, QStringLiteral("8"));
        FrontCashier::listCandidates(server(), Ws);
    }
    void TearDown() override
    {
        // The hand-over is reached through static calls and outlives the fixture object; left set,
        // it would carry over into the next test.
        PackageHandOver::clear();
        DbTest::TearDown();
    }

    // "number|table|item|quantity|amount" in the order the cashier shows after a choice.
    QStringList shown()
    {
        QStringList out;
        // The two-argument arg() fills %2 and %3 in one pass, which leaves %4 for the quantity.
        // That can be fractional: 3.5 prints as 3.5, while 3 prints without decimals.
        for (const FrontCashier::WorkLine &l : FrontCashier::lines(server(), Ws, FrontCashier::LineOrder::ByTable))
            out << QStringLiteral("%1|%2|%3|%4|%5").arg(l.xh).arg(l.fjh, l.xmmcbz).arg(l.sl).arg(l.xsje.toPlainString());
        return out;
    }
    // Keeps the order of the rows, so a comparison checks the sorting as well as the content.
    QStringList fjhs(const QList<FrontCashier::TableRow> &rows)
    {
        QStringList out;
        for (const auto &r : rows) out << r.fjh;
        return out;
    }
};

TEST_F(FrontCashierTest, ChoosingCopiesTheLinesAddsTheRoomFeeAndNumbersByTable)
{
    EXPECT_EQ(fjhs(FrontCashier::candidates(server(), Ws)), (QStringList{"101", "102"}));
    // Taking 102 before 101 makes the order of choice differ from the order by table: chosen()
    // gives 102 first, while the lines are numbered with 101 first.
    EXPECT_FALSE(FrontCashier::choose(server(), Ws, QStringLiteral("102"), at(QTime(20, 46))));
    EXPECT_FALSE(FrontCashier::choose(server(), Ws, QStringLiteral("101"), at(QTime(20, 46))));

    // The 166 minutes are billed as 3 hours at 6, so the fee is 18, placed after the table's own
    // lines. The total is 10 + 16 + 18 + 6 = 50.
    EXPECT_EQ(shown(), (QStringList{"1|101|红茶|1|10", "2|101|绿茶|2|16", "3|101|包厢费用|3|18", "4|102|米饭|3|6"}));
    EXPECT_EQ(FrontCashier::total(server(), Ws), Money::fromInt(50));
    EXPECT_EQ(fjhs(FrontCashier::chosen(server(), Ws)), (QStringList{"102", "101"}));
    EXPECT_TRUE(FrontCashier::candidates(server(), Ws).isEmpty());
    // The open lines stay where order entry keeps them until the bill is settled.
    EXPECT_EQ(lineCount(server(), QStringLiteral("101")), 2);

    Query q(server(), QStringLiteral("select * from ftjzmxlsb where xmmc='包厢费用'"));
    q.exec();
    ASSERT_TRUE(q.next());
    // Columns and expected values pair up by position, so a column added here needs its value at
    // the same place in the list below.
    const QStringList texts{"fjmc", "zdlsh", "reallsh", "sgdh", "czy", "jzr", "xl", "pyjsm", "dl", "dw", "fwy", "dyf", "xhsj", "hbbz"};
    QStringList got;
    for (const QString &c : texts) got << q.text(c);
    EXPECT_EQ(got, (QStringList{"101 大厅", "ZD101", "ZD101", "S101", "收银员", "收银员", "包厢费用", "bxfy", "其它", "小时",
                                "W101", "否", "166", "N"}));
    EXPECT_EQ(q.integer(QStringLiteral("rs")), 4);
    EXPECT_EQ(q.money(QStringLiteral("yfhdj")), Money::fromInt(6));
    // With zkd at 10 the amount stays the full 3 * 6 = 18.
    EXPECT_EQ(q.money(QStringLiteral("zkhje")), Money::fromInt(18));
    EXPECT_EQ(q.real(QStringLiteral("zkd")), 10);
    EXPECT_EQ(q.money(QStringLiteral("zkdj")), Money());
    EXPECT_EQ(q.date(QStringLiteral("djrq")), Day);
    // djsj is the start of the charged time and jzsj the moment passed to choose; the 166 in xhsj
    // is the minutes between them.
    EXPECT_EQ(q.dateTime(QStringLiteral("djsj")), QDateTime(Day, QTime(18, 0)));
    EXPECT_EQ(q.dateTime(QStringLiteral("jzsj")), QDateTime(Day, QTime(20, 46)));
}

// The fee line needs both the flag and a fee other than 0. In the last case the single row is the
// copied order line, so the count must stay 1 and not become 2.
TEST_F(FrontCashierTest, RoomFeeLineOnlyWhenTheTableChargesOneAndHasNone)
{
    struct Case {
        const char *what;
        bool sfjf;
        const char *bxfy;
        bool feeLineOpen;
        int feeLines;
    };
    const Case cases[] = {
        {"charges by the hour", true, "6", false, 1},
        {"flag set, fee 0", true, "0", false, 0},
        {"flag not set", false, "6", false, 0},
        {"open lines already hold a room fee", true, "6", true, 1},
    };
    int n = 300;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own table, 301 to 304. They all stay chosen on the same bill, which
        // is why the count below filters by fjh.
        const QString fjh = QString::number(++n);
        addTable(server(), {fjh, QStringLiteral("占用"), 2, c.sfjf, QString::fromLatin1(c.bxfy)});
        if (c.feeLineOpen) addLine(server(), fjh, QStringLiteral("包厢费用"), 1, QStringLiteral("6"));
        ASSERT_FALSE(FrontCashier::choose(server(), Ws, fjh, at(QTime(19, 0))));
        Query q(server(), QStringLiteral("select count(*) as n from ftjzmxlsb where fjh=:fjh and xmmc='包厢费用'"));
        q.bind(QStringLiteral("fjh"), fjh).exec();
        EXPECT_EQ(db::scalarInt(q), c.feeLines);
    }
}

// The fee row has no open line whose key it could take over. If it simply took the next number
// after the highest key, a line entered afterwards could receive the same one.
TEST_F(FrontCashierTest, RoomFeeLineNeverSharesAKeyWithALineChosenLater)
{
    ASSERT_FALSE(FrontCashier::choose(server(), Ws, QStringLiteral("101"), at(QTime(19, 0))));
    // Order entry goes on at another table after the room fee was written.
    addLine(server(), QStringLiteral("102"), QStringLiteral("汤"), 1, QStringLiteral("5"));
    addLine(server(), QStringLiteral("102"), QStringLiteral("面"), 1, QStringLiteral("5"));
    ASSERT_FALSE(FrontCashier::choose(server(), Ws, QStringLiteral("102"), at(QTime(19, 0))));

    QSet<qint64> keys, numbers;
    const auto all = FrontCashier::lines(server(), Ws, FrontCashier::LineOrder::ByTable);
    for (const auto &l : all) {
        keys << l.iid;
        numbers << l.xh;
    }
    // Table 101 brings two lines and its fee, 102 brings its first line and the two new ones: six
    // in all. A shared key would make the set smaller than the list.
    EXPECT_EQ(all.size(), 6);
    EXPECT_EQ(keys.size(), all.size());
    EXPECT_EQ(numbers, (QSet<qint64>{1, 2, 3, 4, 5, 6}));
}

TEST_F(FrontCashierTest, UnchoosingGivesTheTableBackAndTheNextChoiceBillsTheRoomAfresh)
{
    ASSERT_FALSE(FrontCashier::choose(server(), Ws, QStringLiteral("101"), at(QTime(20, 46))));
    ASSERT_FALSE(FrontCashier::choose(server(), Ws, QStringLiteral("102"), at(QTime(20, 46))));
    EXPECT_FALSE(FrontCashier::unchoose(server(), Ws, QStringLiteral("101")));

    // The rest keep their numbers.
    EXPECT_EQ(shown(), QStringList{"4|102|米饭|3|6"});
    EXPECT_EQ(fjhs(FrontCashier::candidates(server(), Ws)), QStringList{"101"});
    EXPECT_EQ(fjhs(FrontCashier::chosen(server(), Ws)), QStringList{"102"});

    // From 18:00 to 21:30 is 210 minutes, billed as 3.5 hours: 3.5 * 6 = 21. The earlier fee of 18
    // must be gone, and 101 takes numbers 1 to 3 again ahead of the 4 that 102 kept.
    ASSERT_FALSE(FrontCashier::choose(server(), Ws, QStringLiteral("101"), at(QTime(21, 30))));
    EXPECT_EQ(shown(), (QStringList{"1|101|红茶|1|10", "2|101|绿茶|2|16", "3|101|包厢费用|3.5|21", "4|102|米饭|3|6"}));
}

TEST_F(FrontCashierTest, PackageHandOverGoesWithTheLastTableOfTheBill)
{
    ASSERT_FALSE(FrontCashier::choose(server(), Ws, QStringLiteral("101"), at(QTime(19, 0))));
    ASSERT_FALSE(FrontCashier::choose(server(), Ws, QStringLiteral("102"), at(QTime(19, 0))));
    // No fjh is set here, so this hand-over goes with the bill as a whole: it survives while 102
    // is still chosen and is emptied once no table is left.
    PackageHandOver::current().applied = true;
    PackageHandOver::current().name = QStringLiteral("午餐套餐");

    ASSERT_FALSE(FrontCashier::unchoose(server(), Ws, QStringLiteral("101")));
    EXPECT_TRUE(PackageHandOver::current().applied);
    ASSERT_FALSE(FrontCashier::unchoose(server(), Ws, QStringLiteral("102")));
    EXPECT_FALSE(PackageHandOver::current().applied);
    EXPECT_TRUE(PackageHandOver::current().name.isEmpty());

    // One applied on a table belongs to that table's bill, whatever is unchosen.
    PackageHandOver::current().applied = true;
    PackageHandOver::current().fjh = QStringLiteral("101");
    // Every pass leaves the bill empty, the condition that cleared the hand-over above, so here
    // the fjh makes the difference. 102 stands for an unrelated table, 101 for the one the
    // hand-over names.
    for (const char *fjh : {"102", "101"}) {
        ASSERT_FALSE(FrontCashier::choose(server(), Ws, QString::fromLatin1(fjh), at(QTime(19, 0))));
        ASSERT_FALSE(FrontCashier::unchoose(server(), Ws, QString::fromLatin1(fjh)));
        EXPECT_TRUE(PackageHandOver::current().applied) << fjh;
    }
}

TEST_F(FrontCashierTest, TablesNoLongerOpenOrNotChosenHereAreRefused)
{
    // The status changes after SetUp listed the candidates, so choose has to go by the status
    // stored now and not by the earlier list.
    Query(server(), QStringLiteral("update ftb set fjzt='空闲' where fjh='102'")).exec();
    EXPECT_EQ(FrontCashier::choose(server(), Ws, QStringLiteral("102"), at(QTime(19, 0))),
              QStringLiteral("餐台102 大厅现在是空闲状态，不能结帐！"));
    EXPECT_EQ(FrontCashier::unchoose(server(), Ws, QStringLiteral("101")),
              QStringLiteral("餐台101不在本收银台的准备结帐餐台中！"));
    ASSERT_FALSE(FrontCashier::choose(server(), Ws, QStringLiteral("101"), at(QTime(19, 0))));
    EXPECT_EQ(FrontCashier::choose(server(), Ws, QStringLiteral("101"), at(QTime(19, 0))),
              QStringLiteral("餐台101 大厅已经选择了！"));
    // Two order lines and one fee: the refused second choice must not copy them again.
    EXPECT_EQ(shown().size(), 3);
}

} // namespace
