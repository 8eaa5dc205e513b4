/*
 * Checks how a bill moves between tables: merge() joins one table's lines to another's bill, and
 * change() carries a whole opening to a free table. SetUp() stores the tables and lines, a test
 * asks for a move, and opening() and lines() read the rows back, so the expectations rest on what
 * was stored. An empty refusal means the move went through; a filled one carries the message and
 * must leave the rows alone.
 */
#include "TableWorkFixture.h"
#include "frontdesk/TableMoves.h"

#include "core/db/Query.h"

using db::Query;
using namespace TableWork;

namespace {

class TableMovesTest : public DbTest {
protected:
    // The base class goes first because the rows are written through server(). Tables 101 and 102
    // start with 2 and 3 covers; their lines come to 1 × 10 + 2 × 8 = 26 and 3 × 2 = 6.
    void SetUp() override
    {
        DbTest::SetUp();
        addTable(server(), {QStringLiteral("101"), QStringLiteral("占用"), 2});
        addTable(server(), {QStringLiteral("102"), QStringLiteral("占用"), 3});
        addTable(server(), {QStringLiteral("103")});
        addTable(server(), {QStringLiteral("201"), QStringLiteral("空闲")});
        addTable(server(), {QStringLiteral("202"), QStringLiteral("预订")});
        addLine(server(), QStringLiteral("101"), QStringLiteral("红茶"), 1, QStringLiteral("10"));
        addLine(server(), QStringLiteral("101"), QStringLiteral("绿茶"), 2, QStringLiteral("8"));
        addLine(server(), QStringLiteral("102"), QStringLiteral("米饭"), 3, QStringLiteral("2"));
    }

    // opening() fills this by position, so the fields must keep the order of its return list; the
    // first four are strings and would swap without a compile error.
    struct Opening {
        QString fjzt, zdlsh, sgdh, fwy;
        qint64 xhrs = 0;
        QDateTime djsj;
    };
    Opening opening(const QString &fjh)
    {
        Query q(server(), QStringLiteral("select fjzt,zdlsh,sgdh,fwy,xhrs,djsj from ftb where fjh=:fjh"));
        q.bind(QStringLiteral("fjh"), fjh).exec();
        q.next();
        return {q.text(QStringLiteral("fjzt")), q.text(QStringLiteral("zdlsh")), q.text(QStringLiteral("sgdh")),
                q.text(QStringLiteral("fwy")), q.integer(QStringLiteral("xhrs")), q.dateTime(QStringLiteral("djsj"))};
    }
    // Each line as "table|bill|manual|waiter|covers|number|item", in key order.
    QStringList lines()
    {
        QStringList out;
        // There is no filter by table, so a line left behind on the old table shows up in the
        // comparison too.
        Query q(server(), QStringLiteral("select fjh,fjmc,reallsh,zdlsh,sgdh,fwy,rs,xh,xmmc from ftxhmxlsb order by iid"));
        q.exec();
        while (q.next())
            out << QStringList{q.text(QStringLiteral("fjh")), q.text(QStringLiteral("fjmc")), q.text(QStringLiteral("reallsh")),
                               q.text(QStringLiteral("zdlsh")), q.text(QStringLiteral("sgdh")), q.text(QStringLiteral("fwy")),
                               QString::number(q.integer(QStringLiteral("rs"))),
                               QString::number(q.integer(QStringLiteral("xh"))), q.text(QStringLiteral("xmmc"))}
                       .join(u'|');
        return out;
    }
    // Records the table as chosen for checkout at another workstation, the state in which a move
    // has to be refused.
    void chooseAtCashier(const QString &fjh)
    {
        Query(server(), QStringLiteral("insert into zbjzfjb(fjh,fjmc,workstation) values(:fjh,:fjmc,'ws-other')"))
            .bind(QStringLiteral("fjh"), fjh)
            .bind(QStringLiteral("fjmc"), nameOf(fjh))
            .exec();
    }
};

TEST_F(TableMovesTest, MergeJoinsTheReceivingBillSeatsBothPartiesAndFreesTheTable)
{
    // The first table is given up and the second receives.
    EXPECT_FALSE(TableMoves::merge(server(), QStringLiteral("101"), QStringLiteral("102")));
    // The joined bill is numbered 1 to 3 in key order, so 米饭, the receiver's own line, comes last
    // because it was inserted last. The 5 covers are 2 + 3.
    EXPECT_EQ(lines(), (QStringList{
                           QStringLiteral("102|102 大厅|ZD102|ZD102|S102|W102|5|1|红茶"),
                           QStringLiteral("102|102 大厅|ZD102|ZD102|S102|W102|5|2|绿茶"),
                           QStringLiteral("102|102 大厅|ZD102|ZD102|S102|W102|5|3|米饭"),
                       }));
    const Opening into = opening(QStringLiteral("102")), freed = opening(QStringLiteral("101"));
    EXPECT_EQ(into.fjzt, QStringLiteral("占用"));
    EXPECT_EQ(into.xhrs, 5);
    EXPECT_EQ(freed.fjzt, QStringLiteral("空闲"));
    EXPECT_EQ(freed.xhrs, 0);
    EXPECT_TRUE(freed.zdlsh.isEmpty() && freed.sgdh.isEmpty() && freed.fwy.isEmpty());
    // 26 from table 101 and 6 from table 102.
    EXPECT_EQ(TableMoves::total(server(), QStringLiteral("102")), Money::fromInt(32));
}

TEST_F(TableMovesTest, MergeIntoATableWithoutLinesTakesItsOpeningNumbers)
{
    EXPECT_FALSE(TableMoves::merge(server(), QStringLiteral("102"), QStringLiteral("103")));
    // No line of table 103 exists to copy the numbers from, so they have to come from its opening.
    // 米饭 has the highest key, which is why last() finds it.
    EXPECT_EQ(lines().last(), QStringLiteral("103|103 大厅|ZD103|ZD103|S103|W103|5|1|米饭"));
}

TEST_F(TableMovesTest, ChangeMovesLinesAndOpeningAndKeepsTheBillNumber)
{
    const Opening before = opening(QStringLiteral("101"));
    EXPECT_FALSE(TableMoves::change(server(), QStringLiteral("101"), QStringLiteral("201")));
    const Opening moved = opening(QStringLiteral("201"));
    EXPECT_EQ(moved.fjzt, QStringLiteral("占用"));
    EXPECT_EQ(moved.zdlsh, QStringLiteral("ZD101"));
    EXPECT_EQ(moved.sgdh, QStringLiteral("S101"));
    EXPECT_EQ(moved.fwy, QStringLiteral("W101"));
    EXPECT_EQ(moved.xhrs, 2);
    // The opening time travels with the bill instead of starting anew.
    EXPECT_EQ(moved.djsj, before.djsj);
    EXPECT_EQ(opening(QStringLiteral("101")).fjzt, QStringLiteral("空闲"));
    // A moved line gets the new table's number and name but keeps ZD101 in both bill columns.
    EXPECT_EQ(lines().first(), QStringLiteral("201|201 大厅|ZD101|ZD101|S101|W101|2|1|红茶"));
    EXPECT_EQ(lineCount(server(), QStringLiteral("101")), 0);
}

TEST_F(TableMovesTest, RefusedMovesLeaveLinesAndTablesAsTheyWere)
{
    struct Case {
        const char *what;
        bool merge;
        QString from, to;
        std::function<void()> meanwhile;
        QString refusal;
    };
    // The foreign bill number ZDX lets the last check of the loop notice a refused change that had
    // still written ZD101 over it.
    const QString occupiedElsewhere = QStringLiteral("update ftb set fjzt='占用',zdlsh='ZDX' where fjh='201'");
    const QList<Case> cases{
        {"merge into itself", true, "101", "101", {}, QStringLiteral("两个餐台号相同不能合并！")},
        {"merge from a table freed meanwhile", true, "103", "101",
         [this] { Query(server(), QStringLiteral("update ftb set fjzt='空闲' where fjh='103'")).exec(); },
         QStringLiteral("餐台103 大厅现在是空闲状态，不能合并！")},
        {"merge of a table chosen at a cashier", true, "101", "102",
         [this] { chooseAtCashier(QStringLiteral("101")); },
         QStringLiteral("餐台101 大厅已在收银台准备结帐，不能合并！")},
        {"merge into a table chosen at a cashier", true, "101", "102",
         [this] { chooseAtCashier(QStringLiteral("102")); },
         QStringLiteral("餐台102 大厅已在收银台准备结帐，不能合并！")},
        {"change onto a table opened meanwhile", false, "101", "201",
         [this, occupiedElsewhere] { Query(server(), occupiedElsewhere).exec(); },
         QStringLiteral("餐台201 大厅现在是占用状态，不能换台！")},
        {"change onto a reserved table", false, "101", "202", {}, QStringLiteral("餐台202 大厅现在是预订状态，不能换台！")},
        {"change of a table chosen at a cashier", false, "101", "201",
         [this] { chooseAtCashier(QStringLiteral("101")); },
         QStringLiteral("餐台101 大厅已在收银台准备结帐，不能换台！")},
        {"change of a table gone", false, "999", "201", {}, QStringLiteral("没有找到餐台999！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so what an earlier one chose, freed or occupied is put
        // back first.
        Query(server(), QStringLiteral("delete from zbjzfjb")).exec();
        Query(server(), QStringLiteral("update ftb set fjzt='占用' where fjh in ('101','102','103')")).exec();
        Query(server(), QStringLiteral("update ftb set fjzt='空闲',zdlsh='' where fjh='201'")).exec();
        if (c.meanwhile) c.meanwhile();
        // Read after `meanwhile`, so its own writes belong to the starting state and only the move
        // itself can make a difference.
        const QStringList linesBefore = lines();
        const Opening fromBefore = opening(c.from), toBefore = opening(c.to);
        const TableMoves::Refusal r = c.merge ? TableMoves::merge(server(), c.from, c.to)
                                              : TableMoves::change(server(), c.from, c.to);
        // A move that goes through gives an empty text here, which equals none of the listed
        // refusals.
        EXPECT_EQ(r.value_or(QString()), c.refusal);
        EXPECT_EQ(lines(), linesBefore);
        EXPECT_EQ(opening(c.from).fjzt, fromBefore.fjzt);
        EXPECT_EQ(opening(c.to).fjzt, toBefore.fjzt);
        EXPECT_EQ(opening(c.to).zdlsh, toBefore.zdlsh);
    }
}

} // namespace
