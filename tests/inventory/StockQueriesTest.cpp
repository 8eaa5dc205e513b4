/*
 * Checks the stock queries against rows written by the fixture, by a real document save or by
 * direct SQL. The document tests go through the local work table and StockDocSave, so the lists
 * are read from what a save stores. The other tests insert goods, stock or charge rows and then
 * follow filters, sums, statuses, paging and marks. Direct updates between two calls play the part
 * of a change made elsewhere, which shows whether a query works from stored values or from those
 * listed earlier.
 */
#include "StockFixture.h"

#include "core/db/Query.h"
#include "inventory/StockDocSave.h"
#include "inventory/StockQueries.h"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using db::Query;
using K = StockDocKind;
using namespace StockQueries;

// Adds the saving of a whole one-line document and a short way to compare a listing by its
// numbers.
class StockQueriesTest : public StockTest {
protected:
    void document(K kind, const QString &number, const QString &date, const QString &partner, const QString &remark,
                  const QString &branch = QStringLiteral("分店1"))
    {
        StockDocHeader h = header(kind, number);
        h.date = date;
        h.partnerName = partner;
        h.remark = remark;
        h.branch = branch;
        // Emptied first, so the document saved below holds just the one line added next and not
        // what an earlier call may have left.
        StockWorkTable(local(), kind).clear();
        // Each document is worth 2 × 1.5 = 3, the figure behind the sums expected in the tests.
        line(kind, h, QStringLiteral("P1"), 2, "1.5");
        StockDocSave::save(server(), local(), h, 0, QStringLiteral("张三"), QStringLiteral("001"));
    }
    // Stock-in listings carry their number in ddbh, while the stock-out tests pass xsdh, because
    // ddbh holds another number there.
    QStringList numbers(const Listing &l, const char *column = "ddbh")
    {
        QStringList out;
        for (const QVariantMap &r : l.rows) out << r.value(QLatin1String(column)).toString();
        return out;
    }
};

TEST_F(StockQueriesTest, StockInListFilters)
{
    document(K::In, "RK0001", "2026-12-01", "北京同仁堂", "备注甲");
    document(K::In, "RK0012", "2026-12-10", "上海药材", "乙", QStringLiteral("分店2"));
    document(K::In, "RK0120", "2026-12-14", "广州%药", "丙");
    // Inserted past the save, with nothing but a number, to get a document whose partner columns
    // are empty in the database.
    Query(server(), QStringLiteral("insert into dd_rkhzb(ddbh) values('RK-NULL')")).exec();

    struct Case {
        DocFilter f;
        QStringList expected;
    };
    // The three documents share the partner code and phone that header() gives them and differ in
    // name, date, remark and branch. A filter on code or phone therefore finds all three or none,
    // while one on a name can single out a document.
    const Case cases[] = {
        {{}, {"RK0001", "RK0012", "RK0120"}},                         // all NULL partner never listed
        {{.partner = "同仁"}, {"RK0001"}},                             // name anywhere
        {{.partner = "G0"}, {"RK0001", "RK0012", "RK0120"}},           // code from its start
        {{.partner = "010"}, {"RK0001", "RK0012", "RK0120"}},          // phone from its start
        {{.partner = "1234"}, {}},                                     // not inside the phone
        {{.partner = "%"}, {"RK0120"}},                                // typed wildcard is text
        {{.from = "2026-12-10"}, {"RK0012", "RK0120"}},                // bounds included
        {{.from = "2026-12-01", .to = "2026-12-10"}, {"RK0001", "RK0012"}},
        {{.remark = "甲"}, {"RK0001"}},
        {{.number = "012"}, {"RK0012", "RK0120"}},
        {{.operatorName = "张三"}, {"RK0001", "RK0012", "RK0120"}},
        {{.operatorName = "李四"}, {}},
        {{.branch = "分店2"}, {"RK0012"}},
        {{.branch = "所有"}, {"RK0001", "RK0012", "RK0120"}},
    };
    for (const Case &c : cases) EXPECT_EQ(numbers(stockInHeaders(server(), c.f)), c.expected) << c.f.partner.toStdString();

    const Listing l = stockInHeaders(server(), {.from = "2026-12-10"});
    // The filter leaves RK0012 and RK0120, so the sums are 2 + 2 = 4 and 3 + 3 = 6.
    EXPECT_DOUBLE_EQ(l.sums.quantity, 4);
    EXPECT_EQ(l.sums.amount, cash("6"));
    EXPECT_EQ(stockInHeaders(server(), {.operatorName = "李四"}).sums.amount, Money());
    // A date that is not in the calendar raises an error and is not taken as an absent bound.
    EXPECT_THROW(stockInHeaders(server(), {.from = "2026-02-30"}), std::runtime_error);
    EXPECT_EQ(stockInLines(server(), "RK0012").size(), 1);
}

TEST_F(StockQueriesTest, StockOutListAndLineQuery)
{
    document(K::Out, "CK0001", "2026-12-01", "客户甲", "x");
    // header() sets neither an order number nor a contract, so they are written afterwards. Both
    // values differ from the document number, which shows which column a filter searches.
    Query(server(), QStringLiteral("update dd_ckhzb set ddbh = 'DD77', htbh = 'HT5' where xsdh = 'CK0001'")).exec();
    document(K::Out, "CK0002", "2026-12-02", "客户乙", "y");
    EXPECT_EQ(numbers(stockOutHeaders(server(), {.orderNumber = "D7"}), "xsdh"), QStringList{"CK0001"});
    // CK0002 is the document's own number and not its order number, so the order filter must not
    // find it.
    EXPECT_EQ(numbers(stockOutHeaders(server(), {.orderNumber = "CK0002"}), "xsdh"), QStringList{});
    EXPECT_EQ(numbers(stockOutHeaders(server(), {.contract = "T5"}), "xsdh"), QStringList{"CK0001"});
    EXPECT_EQ(stockOutLines(server(), "CK0002").size(), 1);

    document(K::In, "RK0001", "2026-12-01", "北京同仁堂", "");
    document(K::In, "RK0002", "2026-12-05", "上海药材", "");
    EXPECT_EQ(numbers(stockInLineQuery(server(), {.partner = "同仁"})), QStringList{"RK0001"});
    EXPECT_EQ(numbers(stockInLineQuery(server(), {.partner = "1234"})).size(), 2); // phone anywhere here
    // The helper names all its lines 当归 whatever the code, so one character of the name finds both
    // lines, while the code P2 below belongs to none.
    EXPECT_EQ(numbers(stockInLineQuery(server(), {.goods = "当"})).size(), 2);
    EXPECT_EQ(numbers(stockInLineQuery(server(), {.goods = "P2"})).size(), 0);
    EXPECT_EQ(stockInLineQuery(server(), {.goods = "P2"}).sums.amount, Money());

    Query(server(), QStringLiteral("insert into dd_gysmcb(gysbh, gysmc, pyzjh) values('S1', '北京同仁堂', 'bjtrt'), "
                                   "('S2', '同仁药业', 'tryy')"))
        .exec();
    // Both names contain the text but just one begins with it: the flag gives two rows when true
    // and one when false.
    EXPECT_EQ(suppliers(server(), "同仁", true).size(), 2);
    EXPECT_EQ(suppliers(server(), "同仁", false).size(), 1);
}

TEST_F(StockQueriesTest, StockListJoinsGoodsAndStockOfTheSameBranch)
{
    addGoods("ab1", "分店1", "4", "是", 12.5);
    addGoods("ab1", "分店2", "4", "是", std::nullopt); // goods row without stock row
    addGoods("cab", "分店1", "1", "是", 3.0);
    addGoods("ab9", "分店1", "1", "否", 7.0);         // not stock-tracked
    // A stock row in a branch without a goods row, the reverse of ab1 in 分店2. Neither half may be
    // listed alone.
    Query(server(), QStringLiteral("insert into dd_kcb(spbh, kcsl, fdmc, sfkc) values('ab1', 5, '分店3', '是')")).exec();

    Listing l = stockList(server(), "ab", "所有");
    // One row is left of five: cab does not begin with the text, ab9 is not tracked, and ab1 is
    // complete in 分店1 alone.
    ASSERT_EQ(l.rows.size(), 1);
    // 12.5 in stock at a price of 4 gives 50.
    EXPECT_EQ(l.rows[0].value("expr1001").toString(), QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(l.sums.quantity, 12.5);
    EXPECT_EQ(l.sums.amount, cash("50"));
    EXPECT_EQ(stockList(server(), "", "分店1").rows.size(), 2);
    EXPECT_EQ(stockList(server(), "", "分店2").rows.size(), 0);

    // The same code also has a stock row in 分店3, which must keep its 5: the branch is part of the
    // key.
    setOpeningStock(server(), "ab1", "分店1", 40);
    EXPECT_DOUBLE_EQ(stockOf("ab1", "分店1"), 40);
    EXPECT_DOUBLE_EQ(stockOf("ab1", "分店3"), 5);
}

TEST_F(StockQueriesTest, StockStatusRule)
{
    struct Case {
        double k, sx, xx;
        const char *status;
    };
    // The limits are not symmetrical: 50 at an upper limit of 50 is still 正常, but 10 at a lower
    // limit of 10 is already 不足. The last two cases have the upper limit below the lower one.
    // There 7 lies above 5 and below 10 and comes out as 过量, so the upper limit is compared first.
    const Case cases[] = {{51, 50, 10, "过量"}, {50, 50, 10, "正常"}, {11, 50, 10, "正常"}, {10, 50, 10, "不足"},
                          {0, 50, 10, "不足"},  {-3, 50, 10, "不足"}, {7, 5, 10, "过量"},   {3, 5, 10, "不足"}};
    for (const Case &c : cases) EXPECT_EQ(stockStatus(c.k, c.sx, c.xx), QString::fromUtf8(c.status)) << c.k;
}

// Stock that a charge or a stock-out took below zero keeps its stored status
// until limits are set again; the lists never show it as normal.
TEST_F(StockQueriesTest, StockBelowZeroIsNeverShownAsNormal)
{
    addGoods("A1", "分店1", "4", "是", -12.0);
    addGoods("B1", "分店1", "4", "是", 0.0);
    addGoods("C1", "分店1", "4", "是", 48.0);
    // 48 lies within 10 and 50, so the limits would give 正常. A listed 过量 can come from the stored
    // column alone.
    Query(server(), QStringLiteral("update dd_kcb set kczt = '过量' where spbh = 'C1'")).exec();
    const QStringList expected{"A1 不足", "B1 正常", "C1 过量"}; // stored unless below zero

    QStringList listed, limits;
    for (const QVariantMap &r : stockList(server(), "", "分店1").rows)
        listed << r.value("spbh").toString() + u' ' + r.value("kczt").toString();
    for (const LimitRow &r : limitRows(server(), "")) limits << r.code + u' ' + r.status;
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(limits, expected);
    // The read of a single row has to apply the same rule as the list.
    EXPECT_EQ(limitRow(server(), limitRows(server(), "A1").first().iid)->status, QStringLiteral("不足"));
    Query q(server(), QStringLiteral("select kczt from dd_kcb where spbh = 'A1'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("kczt"), QStringLiteral("正常")); // what the limits set stays stored
}

// Pages of the list join into the whole list, once each row, also where one
// code has a row in several branches.
TEST_F(StockQueriesTest, LimitsListPagesAndSetsStatus)
{
    // Three rows of one code make a page of two end inside that code, where paging by code alone
    // would repeat or drop a row.
    for (const char *branch : {"分店1", "分店2", "分店3"}) addGoods("A1", branch, "1", "是", 60.0);
    addGoods("B1", "分店1", "1", "是", 5.0);
    addGoods("N1", "分店1", "1", "否", 5.0);
    EXPECT_EQ(limitRows(server(), "A").size(), 3);
    const QList<LimitRow> all = limitRows(server(), "");
    ASSERT_EQ(all.size(), 4); // the row not stock-tracked never lists
    QList<qint64> whole;
    for (const LimitRow &r : all) whole << r.iid;
    // Opened before A0 is added, so its pages must go on giving the four rows of this moment.
    const auto list = openLimitRows(server(), "");
    QList<qint64> paged;
    for (const LimitRow &r : limitPage(*list, 0, 2)) paged << r.iid;
    // Goods added meanwhile that sort first stay out of a list already shown.
    addGoods("A0", "分店1", "1", "是", 1.0);
    // The pages start at places 2 and 4. The second start lies past the four rows and must give an
    // empty page.
    for (qsizetype place = 2; place < 6; place += 2)
        for (const LimitRow &r : limitPage(*list, place, 2)) paged << r.iid;
    EXPECT_EQ(paged, whole);
    // A list read anew does take in A0: 4 + 1 = 5.
    EXPECT_EQ(limitRows(server(), "").size(), 5);
    EXPECT_EQ(all.last().code, QStringLiteral("B1"));

    const qint64 iid = all[0].iid;
    markStockRow(server(), iid, true);
    EXPECT_TRUE(anyStockRowMarked(server()));
    Query(server(), QStringLiteral("update dd_kcb set kcsl = 70 where iid = :i")).bind("i", iid).exec();
    setLimits(server(), iid, 100, 20); // the status from the stored 70, not the 60 listed
    const std::optional<LimitRow> now = limitRow(server(), iid);
    ASSERT_TRUE(now);
    EXPECT_DOUBLE_EQ(now->upper, 100);
    EXPECT_DOUBLE_EQ(now->quantity, 70);
    EXPECT_EQ(now->status, QStringLiteral("正常"));
    EXPECT_TRUE(now->marked);
    // No row has this iid, and the result is then an empty optional rather than a default row.
    EXPECT_FALSE(limitRow(server(), iid + 1000));
}

// A batch writes the marked rows the list holds whose limits or status
// differ, and only those.
TEST_F(StockQueriesTest, MarkedLimitsWriteOnlyTheRowsThatChange)
{
    addGoods("A1", "分店1", "1", "是", 60.0);
    addGoods("B1", "分店1", "1", "是", 5.0);
    addGoods("C1", "分店1", "1", "是", 30.0);
    addGoods("N1", "分店1", "1", "否", 30.0);
    // This marks N1 too, so the batch itself has to keep out rows that are not stock-tracked.
    markAllStockRows(server(), true);
    EXPECT_EQ(setMarkedLimits(server(), "", 70, 20), 3);
    // The same limits again change neither a limit nor a status, so the count is 0 although the
    // rows are still marked.
    EXPECT_EQ(setMarkedLimits(server(), "", 70, 20), 0);
    // A status gone stale (the quantity moved) is put right without new limits.
    Query(server(), QStringLiteral("update dd_kcb set kcsl = 8 where spbh = 'C1'")).exec();
    Query(server(), QStringLiteral("update dd_kcb set sx = null where spbh = 'B1'")).exec();
    // C1 counts because 8 makes its status 不足, and B1 because a NULL limit differs from 70. A1 has
    // its values already, which leaves 2.
    EXPECT_EQ(setMarkedLimits(server(), "", 70, 20), 2);
    Query q(server(), QStringLiteral("select spbh, sx, xx, kczt from dd_kcb order by spbh"));
    q.exec();
    QStringList got;
    while (q.next()) got << q.text("spbh") + u' ' + QString::number(q.real("sx")) + u' ' + QString::number(q.real("xx")) + u' ' + q.text("kczt");
    // The row that is not stock-tracked is never listed, so never set.
    EXPECT_EQ(got, (QStringList{"A1 70 20 正常", "B1 70 20 不足", "C1 70 20 不足", "N1 50 10 正常"}));
    // With A1 unmarked, the next batch reaches B1 and C1, and A1 keeps the 70 set before.
    markStockRow(server(), limitRows(server(), "A1").first().iid, false);
    EXPECT_EQ(setMarkedLimits(server(), "", 100, 10), 2);
    EXPECT_DOUBLE_EQ(limitRows(server(), "A1").first().upper, 70);
    // Marked rows outside the list (another goods text) keep their limits.
    EXPECT_EQ(setMarkedLimits(server(), "B", 90, 10), 1);
    EXPECT_DOUBLE_EQ(limitRows(server(), "C1").first().upper, 100);
}

TEST_F(StockQueriesTest, ConsumptionOfStockTrackedGoods)
{
    // Writes one charge line straight into the table. A reversal is a line of its own with
    // negative quantity and amounts, so it cancels the original in the sums.
    auto charge = [&](const char *voucher, const char *item, const char *day, const char *state, const char *sfkc,
                      double sl, const char *gross, const char *net, const char *card, const char *name) {
        Query(server(), QStringLiteral("insert into xhpzh(xhpzh, xmmc, dxhrq, xhzt, sfkc, sl, xhje, yhhje, khkh, khmc, fdmc) "
                                       "values(:v, :i, :d, :s, :k, :sl, :g, :n, :c, :m, '分店1')"))
            .bind("v", voucher).bind("i", item).bind("d", QDate::fromString(QLatin1String(day), Qt::ISODate))
            .bind("s", QString::fromUtf8(state)).bind("k", QString::fromUtf8(sfkc)).bind("sl", sl)
            .bind("g", cash(gross)).bind("n", cash(net)).bind("c", card).bind("m", name)
            .exec();
    };
    charge("DZ1", "艾条", "2026-12-07", "正常消费", "是", 2, "30", "27", "0001", "张一");
    charge("DZ2", "艾条", "2026-12-14", "冲正消费", "是", -2, "-30", "-27", "0001", "张一");
    charge("DZ3", "推拿", "2026-12-14", "正常消费", "否", 1, "80", "80", "0002", "王二");
    charge("DZ4", "艾灸贴", "2026-12-06", "正常消费", "是", 1, "5", "5", "0003", "李三");

    ConsumptionFilter f{.from = "2026-12-07", .to = "2026-12-14", .branch = "所有", .state = "所有"};
    ConsumptionListing l = consumption(server(), f);
    // DZ1 and DZ2 lie on the two bounds of the period and both count. DZ3 is not stock-tracked and
    // DZ4 is a day too early. The remaining lines cancel out: 30 - 30 and 2 - 2.
    ASSERT_EQ(l.rows.size(), 2);
    EXPECT_EQ(l.gross, Money());
    EXPECT_DOUBLE_EQ(l.quantity, 0);
    f.state = "正常消费";
    EXPECT_EQ(consumption(server(), f).net, cash("27"));
    f.state = "所有";
    // The card filter also searches the customer's name, by part of it, which finds both lines of
    // 张一.
    f.card = "张";
    EXPECT_EQ(consumption(server(), f).rows.size(), 2);
    f.card = "000";
    EXPECT_EQ(consumption(server(), f).rows.size(), 0); // the card number matches exactly
    // Cleared so that the product filter is tried without it.
    f.card.clear();
    f.product = "条";
    f.from = "2026-12-01";
    // The wider period now covers DZ4 as well, but 艾灸贴 lacks the character searched for, so DZ1
    // and DZ2 remain.
    EXPECT_EQ(consumption(server(), f).rows.size(), 2);
}
