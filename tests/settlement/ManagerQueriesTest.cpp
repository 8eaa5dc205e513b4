/*
 * Runs the manager queries straight against the test database and compares their rows and totals
 * with figures worked out by hand. Most tests first call addDay() for a known set of bills, then
 * read a Result through column() or pairs(), which turn one or two of its fields into string lists
 * that compare in one step. 2001-01-01 serves as the day without bills. The queries also leave
 * rows in scratch tables keyed by workstation, so one test switches the session's workstation id
 * and must put it back. The last test covers the refusals, which arrive as exceptions and not as
 * results.
 */
#include "core/Session.h"
#include "core/Workstation.h"
#include "core/db/Query.h"
#include "settlement/ManagerQueries.h"
#include "settlement/ManagerTestData.h"

#include <gtest/gtest.h>
#include "support/Literals.h"
#include "support/ShownFigure.h"

using namespace db;
namespace MQ = ManagerQueries;

namespace {

// Keeps the rows in the order of the result, so a comparison with it also checks the sorting.
QStringList column(const MQ::Result &r, const char *field)
{
    QStringList out;
    // A result without a row set gives an empty list, the same as one with no rows.
    for (int i = 0; r.rows && i < r.rows->rowCount(); ++i) out << r.rows->value(i, QString::fromLatin1(field)).toString();
    return out;
}

// "key=value" per row, sorted: for lists whose order depends on the engine's collation.
QStringList pairs(const MQ::Result &r, const char *key, const char *value)
{
    QStringList out;
    // The value goes through Money so that the number is compared and not the text the engine
    // returns; expected figures are therefore written plainly, as 140.3.
    for (int i = 0; r.rows && i < r.rows->rowCount(); ++i)
        out << r.rows->value(i, QString::fromLatin1(key)).toString() + "=" +
                   Money::fromDbText(r.rows->value(i, QString::fromLatin1(value)).toString()).toPlainString();
    // Sorts by character code, not by language: 推拿, 茶水, 足疗 is the order the expected lists have to
    // be written in.
    out.sort();
    return out;
}

class ManagerQueriesTest : public ManagerTestData {};

TEST_F(ManagerQueriesTest, ListsAndTotalsOfADayOfSettledBills)
{
    addDay();
    const QDate d = today(), never(2001, 1, 1);
    // One query with its expected outcome: `keys` are the values of `keyField` row by row, and
    // `totals` maps a total's field to its figure. A total left out of the map is not checked, so
    // the credit cases with {} test their rows only.
    struct Case {
        const char *name;
        std::function<MQ::Result()> run;
        const char *keyField;
        QStringList keys;
        QMap<QString, QString> totals;
    };
    // The figures hang together: bills B1 to B4 are 100, 200, 50 and 30, which makes 380, and 张三
    // has B1 and B3, so 150. In 服务, 足疗 sold 3 for 150 and 推拿 1 for 200, which is why ordering by
    // quantity and by amount give opposite lists. Category income adds the discounted figures: 140
    // + 180 + 5 = 325.
    const QList<Case> cases = {
        {"every cashier's bills, 签单 and 欠款结帐 included",
         [&] { return MQ::settledBills(server(), d.addDays(-30), d, MQ::allStaff()); }, "reallsh",
         {"B1", "B2", "B3", "B4"},
         {{"xsje", "380"}, {"zkhje", "350"}, {"btje", "38"}, {"cbje", "76"}, {"qtje", "266"}}},
        {"one cashier", [&] { return MQ::settledBills(server(), d, d, u("张三")); }, "reallsh", {"B1", "B3"},
         {{"xsje", "150"}, {"zkhje", "140"}}},
        {"empty range", [&] { return MQ::settledBills(server(), never, never, MQ::allStaff()); }, "reallsh", {},
         {{"xsje", "0"}}},
        {"day list counts every method", [&] { return MQ::businessDays(server(), d, d); }, "xsje",
         {"100", "200", "50", "30"},
         {{"xsje", "380"}, {"rs", "9"}, {"fpje", "350"}, {"zjje", "12.5"}, {"sgsryhje", "1.25"}}},
        {"categories", [&] { return MQ::categoryIncome(server(), d, d); }, "xl", {u("1足浴"), u("2按摩"), u("3饮料")},
         {{"expr1001", "325"}}},
        {"categories, empty range", [&] { return MQ::categoryIncome(server(), never, never); }, "xl", {},
         {{"expr1001", "0"}}},
        {"all staff commissions", [&] { return MQ::commissions(server(), d, d, MQ::allStaff()); }, "xmmc",
         {u("足疗"), u("推拿")}, {{"sl", "3"}, {"ztcje", "18"}}},
        {"one employee", [&] { return MQ::commissions(server(), d.addDays(-1), d, u("王技师")); }, "rq",
         {Dates::dateText(d.addDays(-1)), Dates::dateText(d)}, {{"sl", "3"}, {"ztcje", "15"}}},
        {"items of a big category by quantity",
         [&] { return MQ::itemSales(server(), d, d, u("服务"), QString(), MQ::SalesOrder::Quantity); }, "xmmc",
         {u("足疗"), u("推拿")}, {{"xsje", "350"}, {"zkhje", "320"}}},
        {"the same by amount",
         [&] { return MQ::itemSales(server(), d, d, u("服务"), QString(), MQ::SalesOrder::Amount); }, "xmmc",
         {u("推拿"), u("足疗")}, {{"xsje", "350"}}},
        {"big and small category",
         [&] { return MQ::itemSales(server(), d, d, u("服务"), u("1足浴"), MQ::SalesOrder::Quantity); }, "sl", {"3"},
         {{"xsje", "150"}, {"zkhje", "140"}}},
        {"small category only",
         [&] { return MQ::itemSales(server(), d, d, QString(), u("3饮料"), MQ::SalesOrder::Quantity); }, "sl", {"4"},
         {{"xsje", "5"}}},
        {"returns", [&] { return MQ::returnsAndGifts(server(), d, d, MQ::Handout::Returns, QString()); }, "fjh",
         {"A01", "A02"}, {{"sl", "3"}, {"je", "70"}}},
        {"returns of one table", [&] { return MQ::returnsAndGifts(server(), d, d, MQ::Handout::Returns, "A02"); },
         "je", {"20"}, {{"sl", "2"}, {"je", "20"}}},
        {"gifts at price x quantity",
         [&] { return MQ::returnsAndGifts(server(), d, d, MQ::Handout::Gifts, QString()); }, "xmmc",
         {u("茶水(赠送)")}, {{"sl", "3"}, {"je", "15"}}},
        {"credit bills of all units",
         [&] { return MQ::creditAccounts(server(), d.addDays(-30), d, MQ::allUnits(), MQ::CreditMode::Receivable); },
         "reallsh", {"B3"}, {}},
        {"credit bills of another unit",
         [&] { return MQ::creditAccounts(server(), d, d, "D02", MQ::CreditMode::Receivable); }, "reallsh", {}, {}},
        {"repayments of every unit although one is chosen",
         [&] { return MQ::creditAccounts(server(), d, d, "D02", MQ::CreditMode::Received); }, "fjh", {"A03", "A04"},
         {}},
    };
    for (const Case &c : cases) {
        const MQ::Result r = c.run();
        EXPECT_EQ(column(r, c.keyField), c.keys) << c.name;
        // Quantities (sl) and head counts (rs) are compared as written; the other totals are
        // amounts and pass through shownFigure() to get the form total() returns.
        for (auto it = c.totals.begin(); it != c.totals.end(); ++it)
            EXPECT_EQ(r.total(it.key()), it.key() == "sl" || it.key() == "rs" ? it.value() : shownFigure(it.value().toUtf8().constData())) << c.name << " " << it.key().toStdString();
    }
}

TEST_F(ManagerQueriesTest, SettlementMethodsAlwaysListCreditRows)
{
    // With no bills in the range the two credit rows still come back, at 0, while the cash and
    // card methods have no row.
    MQ::Result r = MQ::settlementMethods(server(), QDate(2001, 1, 1), QDate(2001, 1, 1));
    EXPECT_EQ(pairs(r, "jsfs", "expr1001"), (QStringList{u("其中签单回款=0"), u("签单=0")}));
    EXPECT_EQ(r.total("xsje"), "0.00");
    EXPECT_EQ(r.total("qd"), "0.00");

    addDay();
    r = MQ::settlementMethods(server(), today(), today());
    // 其中签单回款 is a part of 签单 and stays out of the sum: 200 + 30 + 100 + 50 = 380, not 430.
    EXPECT_EQ(pairs(r, "jsfs", "expr1001"),
              (QStringList{u("储值卡结帐=200"), u("其中签单回款=50"), u("欠款结帐=30"), u("现金结帐=100"), u("签单=50")}));
    EXPECT_EQ(pairs(r, "jsfs", "expr1002"),
              (QStringList{u("储值卡结帐=180"), u("其中签单回款=50"), u("欠款结帐=30"), u("现金结帐=90"), u("签单=50")}));
    EXPECT_EQ(r.total("xsje"), "380.00");
    EXPECT_EQ(r.total("zkhje"), "350.00");
    EXPECT_EQ(r.total("qd"), "50.00");
}

// Lines are summed per day first and then over the range: an item or category
// sold on several days still comes out as one row, each line added at the fen.
TEST_F(ManagerQueriesTest, SeveralDaysGiveOneRowPerItemAndCategory)
{
    addDay();
    const QDate d = today(), y = d.addDays(-1);
    // One extra line falls on today and two on the day before, so 足疗 has lines on both days. The
    // amounts run past the fen on purpose, to tell rounding per line from rounding the sum.
    for (int i = 0; i < 3; ++i)
        Query(server(), "insert into ftxhmxb(iid, reallsh, fjh, xmmc, xmmcbz, dl, xl, sl, yfhdj, xsje, zkhje, djrq) "
                        "values(:i, 'B0', 'A01', :x, :xb, :dl, '1足浴', 1, 50, :s, :z, :d)")
            .bind("i", 10 + i)
            .bind("x", u("足疗"))
            .bind("xb", u("足疗"))
            .bind("dl", u("服务"))
            .bind("s", *Money::parse("50.1234"))
            .bind("z", *Money::parse("0.1"))
            .bind("d", i == 0 ? d : y)
            .exec();

    const MQ::Result items = MQ::itemSales(server(), y, d, QString(), QString(), MQ::SalesOrder::Quantity);
    // Each 50.1234 counts as 50.12, so three add 150.36 to the day's 150 and give 300.36. Adding
    // first would make 150.3702 and end at 300.37.
    EXPECT_EQ(pairs(items, "xmmc", "xsje"), (QStringList{u("推拿=200"), u("茶水=5"), u("足疗=300.36")}));
    EXPECT_EQ(pairs(items, "xmmc", "zkhje"), (QStringList{u("推拿=180"), u("茶水=5"), u("足疗=140.3")}));
    EXPECT_EQ(pairs(items, "xmmc", "sl"), (QStringList{u("推拿=1"), u("茶水=4"), u("足疗=6")}));
    EXPECT_EQ(items.total("xsje"), "505.36");
    EXPECT_EQ(items.total("zkhje"), "325.30");

    const MQ::Result categories = MQ::categoryIncome(server(), y, d);
    // 1足浴 takes the same three lines at their discounted 0.1: 140 + 0.3 = 140.3.
    EXPECT_EQ(pairs(categories, "xl", "expr1001"), (QStringList{u("1足浴=140.3"), u("2按摩=180"), u("3饮料=5")}));
    EXPECT_EQ(categories.total("expr1001"), "325.30");
}

TEST_F(ManagerQueriesTest, ScratchRowsBelongToOneWorkstation)
{
    addDay();
    // Copied before the session changes, both to restore the id and to count this workstation's
    // rows at the end.
    const QString mine = Workstation::id();
    const QDate d = today();
    MQ::itemSales(server(), d, d, QString(), QString(), MQ::SalesOrder::Quantity);
    MQ::settlementMethods(server(), d, d);
    MQ::returnsAndGifts(server(), d, d, MQ::Handout::Gifts, QString());

    // From here the same queries run as a second workstation, with other filters and an empty
    // range. If they cleared or reused rows by table alone, the counts below would change.
    Session::current().WorkstationId = QStringLiteral("another-workstation");
    const MQ::Result other = MQ::itemSales(server(), d, d, u("商品"), QString(), MQ::SalesOrder::Quantity);
    EXPECT_EQ(column(other, "xmmc"), QStringList{u("茶水")});
    MQ::settlementMethods(server(), QDate(2001, 1, 1), QDate(2001, 1, 1));
    EXPECT_TRUE(MQ::returnsAndGifts(server(), QDate(2001, 1, 1), QDate(2001, 1, 1), MQ::Handout::Gifts, QString())
                    .isEmpty());
    // The session outlives this block, so the id goes back before counting. The checks above are
    // EXPECTs, so a failed one does not skip this line.
    Session::current().WorkstationId = mine;

    // A table name can't be a bound parameter, so it is put into the text; the workstation id is
    // bound.
    auto count = [&](const char *table) {
        Query q(server(), QStringLiteral("select count(*) from %1 where workstation = :ws").arg(QLatin1String(table)));
        q.bind("ws", mine).exec();
        return scalarInt(q);
    };
    // What the first workstation's own queries left: three items sold, five settlement rows and
    // one gift.
    EXPECT_EQ(count("sffxlsb"), 3);
    EXPECT_EQ(count("x_jstjb"), 5);
    EXPECT_EQ(count("tdlsb"), 1);
}

TEST_F(ManagerQueriesTest, RefusalsBeforeAnyQuery)
{
    const QDate d = today();
    struct Case {
        std::function<void()> run;
        const char *message;
    };
    // The first three cases cover the dates: an empty one gets the default message, a blank one
    // the caller's own message, and an impossible one is quoted back. The others leave the
    // cashier, employee or unit empty, which is not the same as asking for allStaff() or
    // allUnits().
    const QList<Case> cases = {
        {[] { MQ::dateRange(QString(), "2024-01-01"); }, "日期不能为空！"},
        {[] { MQ::dateRange("2024-01-01", " ", u("请输入日期！")); }, "请输入日期！"},
        {[] { MQ::dateRange("2024-13-40", "2024-01-01"); }, "'2024-13-40' 不是有效的日期"},
        {[&] { MQ::settledBills(server(), d, d, QString()); }, "请先选择收银员"},
        {[&] { MQ::commissions(server(), d, d, QString()); }, "请选择员工！"},
        {[&] { MQ::creditAccounts(server(), d, d, QString(), MQ::CreditMode::Received); }, "请选择挂帐单位"},
    };
    for (const Case &c : cases) {
        try {
            c.run();
            // Reached only when nothing was thrown; without it a query that accepts the input
            // would pass unnoticed.
            ADD_FAILURE() << c.message;
        } catch (const MQ::Refused &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), u(c.message));
        }
    }
}

}
