/*
 * Checks the rules that run just before a row is posted, against real tables in the test database.
 * Each call to beforePost gets a row and whether it is an insert or an edit; it may fill fields of
 * that row in place, and it returns a verdict only when the post is refused. A verdict with an
 * empty message is a silent refusal. Uniqueness and numbering are worked out from stored rows, so
 * the tests write rows themselves between calls. The rule for charge items also writes to the
 * stock table, which the tests read back.
 */
#include "core/RowRules.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "support/DbFixture.h"

using db::Query;
using namespace RowRules;

namespace {

// The front-desk master tables as far as the rules read and write them.
class RowRulesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        using namespace db;
        table("ftb", {text("fjh"), text("fjmc"), text("fjzt"), integer("edrs"), integer("xh")});
        table("sfxmb", {text("xmmc"), text("dl"), text("xl"), text("dw"), money("cbdj"), money("yhhdj"), money("Ygtc"),
                        integer("xh"), text("Pyjsm"), boolean("Sfcykc")});
        table("cpkcb", {text("cplb"), text("xmmc"), text("pyjsm"), text("dw"), money("dj"), real("kcsl"), money("kcje")});
        table("qddwb", {text("dwbh"), text("dwmc"), real("zkd")});
        table("fwydjb", {text("Ygxm"), integer("Nl"), integer("xh"), text("Pyjsm")});
    }
    // Drops the table before creating it, so rows left by an earlier test can't affect numbering
    // or uniqueness. The key column iid is put in front here, which is why the lists in SetUp
    // don't name it.
    void table(const char *name, QList<db::Column> columns)
    {
        const QString n = QString::fromLatin1(name);
        Query(server(), QStringLiteral("drop table if exists ") + n).exec();
        columns.prepend(db::id(QStringLiteral("iid")));
        db::createTable(server(), db::Table{n, columns});
    }
    void exec(const QString &sql) { Query(server(), sql).exec(); }
    // Stores a row the way its screen would once the rule let it through.
    void store(const DiningTable &r)
    {
        // edrs is dereferenced without a check, so the row must have a value there, given by the
        // test or filled in by beforePost.
        Query(server(), QStringLiteral("insert into ftb(fjh, fjmc, fjzt, edrs, xh) values(:a, :b, :c, :d, :x)"))
            .bind(QStringLiteral("a"), r.fjh).bind(QStringLiteral("b"), r.fjmc).bind(QStringLiteral("c"), r.fjzt)
            .bind(QStringLiteral("d"), *r.edrs).bind(QStringLiteral("x"), r.xh).exec();
    }
    // Only the name and the number are written, being what the later checks in that test build on;
    // the other columns stay null.
    void store(const ChargeItem &r)
    {
        Query(server(), QStringLiteral("insert into sfxmb(xmmc, xh) values(:a, :x)"))
            .bind(QStringLiteral("a"), r.xmmc).bind(QStringLiteral("x"), r.xh).exec();
    }
    struct Stock {
        QString cplb, pyjsm, dw;
        Money dj;
        double kcsl = -1;
    };
    // Reads the first row of that name, or nothing if there is none. It would not notice a second
    // row, so a test that cares about duplicates also checks stockRows().
    std::optional<Stock> stock(const QString &xmmc)
    {
        Query q(server(), QStringLiteral("select * from cpkcb where xmmc = :m"));
        q.bind(QStringLiteral("m"), xmmc).exec();
        if (!q.next()) return std::nullopt;
        return Stock{q.text(QStringLiteral("cplb")), q.text(QStringLiteral("pyjsm")), q.text(QStringLiteral("dw")),
                     q.money(QStringLiteral("dj")), q.real(QStringLiteral("kcsl"))};
    }
    int stockRows()
    {
        Query q(server(), QStringLiteral("select count(*) from cpkcb"));
        q.exec();
        return int(db::scalarInt(q));
    }
};

// Gives an item with the four required texts filled and no amounts set, so a test can spoil or set
// one field and know that the outcome comes from it.
ChargeItem item(const QString &name, bool stocked = false)
{
    ChargeItem r;
    r.xmmc = name;
    r.dl = QStringLiteral("吧台");
    r.xl = QStringLiteral("饮料");
    r.dw = QStringLiteral("瓶");
    r.Sfcykc = stocked;
    return r;
}

TEST_F(RowRulesTest, NewTableNeedsNumberNameAndStatusAndUniqueNameAndNumber)
{
    // The capacity is empty and the number 0, so that the rule has both to fill: 4 as the default
    // and 1 as the first number in an empty table.
    DiningTable first{QStringLiteral("A1"), QStringLiteral("大厅一"), QStringLiteral("空闲"), std::nullopt, 0};
    ASSERT_FALSE(beforePost(server(), first, Post::Insert));
    EXPECT_EQ(first.edrs, 4);
    EXPECT_EQ(first.xh, 1);
    store(first);

    struct Case {
        DiningTable row;
        // No value means the row is accepted; a value is the message expected with the refusal.
        std::optional<QString> refusal; // "" = silently
    };
    // Each case is judged against the one stored row, A1, since accepted cases are not stored. The
    // refused rows each have one fault, and "a1" shows that the number is compared without regard
    // to case.
    const Case cases[] = {
        {{"", "新", "空闲", 6, 0}, QString()},
        {{"A2", "", "空闲", 6, 0}, QString()},
        {{"A2", "新", "", 6, 0}, QString()},
        {{"A2", "大厅一", "空闲", 6, 0}, QStringLiteral("餐台名称相同不能保存！")},
        {{"a1", "新", "空闲", 6, 0}, QStringLiteral("餐台号相同不能保存！")},
        {{"A2", "新", "空闲", 6, 0}, std::nullopt},
    };
    // Taken by copy because beforePost writes into the row and the cases are const.
    for (Case c : cases) {
        const Verdict v = beforePost(server(), c.row, Post::Insert);
        ASSERT_EQ(v.has_value(), c.refusal.has_value()) << c.row.fjh.toStdString() << c.row.fjmc.toStdString();
        if (v) {
            EXPECT_EQ(v->message, *c.refusal);
        } else {
            EXPECT_EQ(c.row.edrs, 6);
        }
    }

    // Gaps stay: the next number is one above the highest.
    exec(QStringLiteral("update ftb set xh = 7"));
    // With a single stored row numbered 7, counting rows would give 2; the expected 8 shows that
    // the highest number is used.
    DiningTable next{QStringLiteral("A3"), QStringLiteral("包间"), QStringLiteral("空闲"), 8, 0};
    ASSERT_FALSE(beforePost(server(), next, Post::Insert));
    EXPECT_EQ(next.xh, 8);

    // A changed row passes unchecked, even renamed to a name in use.
    DiningTable renamed{QStringLiteral("A3"), QStringLiteral("大厅一"), QString(), std::nullopt, 3};
    EXPECT_FALSE(beforePost(server(), renamed, Post::Edit));
    EXPECT_EQ(renamed.xh, 3);
    EXPECT_FALSE(renamed.edrs);
}

TEST_F(RowRulesTest, NewChargeItemIsCheckedNumberedAndFilled)
{
    // Goes through pointers to the four required fields and blanks one per pass, so each is shown
    // to be enough for a silent refusal.
    for (auto blank : {&ChargeItem::xmmc, &ChargeItem::dl, &ChargeItem::xl, &ChargeItem::dw}) {
        ChargeItem r = item(QStringLiteral("可乐"));
        r.*blank = QString();
        const Verdict v = beforePost(server(), r, Post::Insert);
        ASSERT_TRUE(v);
        EXPECT_TRUE(v->message.isEmpty());
    }

    // The spaces and the small letter test the code: the two characters give T and N, the a
    // becomes A, and the spaces leave no trace, hence "TNA".
    ChargeItem first = item(QStringLiteral("  推拿a "));
    first.yhhdj = Money::fromInt(30);
    ASSERT_FALSE(beforePost(server(), first, Post::Insert));
    EXPECT_EQ(first.xh, 1);
    EXPECT_EQ(first.Pyjsm, QStringLiteral("TNA"));
    EXPECT_EQ(first.cbdj, Money());
    EXPECT_EQ(first.yhhdj, Money::fromInt(30));
    EXPECT_EQ(first.Ygtc, Money());
    EXPECT_EQ(stockRows(), 0);
    store(first);

    // Differs from the stored name only in the case of the letter, and is still taken as the same
    // name.
    ChargeItem same = item(QStringLiteral("  推拿A "));
    const Verdict v = beforePost(server(), same, Post::Insert);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->message, QStringLiteral("项目名称相同不能保存！"));

    exec(QStringLiteral("update sfxmb set xh = 5"));
    ChargeItem second = item(QStringLiteral("足疗"));
    ASSERT_FALSE(beforePost(server(), second, Post::Insert));
    EXPECT_EQ(second.xh, 6);

    // An edit recomputes the code but is not checked against other names.
    first.xmmc = QStringLiteral("足疗");
    EXPECT_FALSE(beforePost(server(), first, Post::Edit));
    EXPECT_EQ(first.Pyjsm, QStringLiteral("ZL"));
    // The row keeps its 1 although the highest stored number is now 5: an edit does not renumber.
    EXPECT_EQ(first.xh, 1);
}

TEST_F(RowRulesTest, StockTrackedItemKeepsItsStockRowInStep)
{
    ChargeItem r = item(QStringLiteral("矿泉水"), true);
    r.cbdj = Money::parse(QStringLiteral("1.25"));
    // The item itself is never stored in this test; the stock row read next was written by this
    // call, with the sub-class as cplb, the cost as dj and a quantity of 0.
    ASSERT_FALSE(beforePost(server(), r, Post::Insert));
    auto s = stock(QStringLiteral("矿泉水"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->cplb, QStringLiteral("饮料"));
    EXPECT_EQ(s->pyjsm, QStringLiteral("KQS"));
    EXPECT_EQ(s->dw, QStringLiteral("瓶"));
    EXPECT_EQ(s->dj, Money::parse(QStringLiteral("1.25")));
    EXPECT_EQ(s->kcsl, 0);

    // Editing cost, unit and sub-class updates the one row; the quantity stays.
    exec(QStringLiteral("update cpkcb set kcsl = 12"));
    r.cbdj = Money::fromInt(2);
    r.dw = QStringLiteral("箱");
    r.xl = QStringLiteral("酒水");
    ASSERT_FALSE(beforePost(server(), r, Post::Edit));
    s = stock(QStringLiteral("矿泉水"));
    ASSERT_TRUE(s);
    EXPECT_EQ(stockRows(), 1);
    EXPECT_EQ(s->dj, Money::fromInt(2));
    EXPECT_EQ(s->dw, QStringLiteral("箱"));
    EXPECT_EQ(s->cplb, QStringLiteral("酒水"));
    EXPECT_EQ(s->kcsl, 12);

    // Turning the flag on for an existing item creates its row with nothing in stock.
    ChargeItem tea = item(QStringLiteral("茶"));
    ASSERT_FALSE(beforePost(server(), tea, Post::Insert));
    EXPECT_FALSE(stock(QStringLiteral("茶")));
    tea.Sfcykc = true;
    // The same item had no stock row after its insert, so this edit has to create one rather than
    // update it.
    ASSERT_FALSE(beforePost(server(), tea, Post::Edit));
    s = stock(QStringLiteral("茶"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kcsl, 0);
    EXPECT_EQ(s->dj, Money());
}

TEST_F(RowRulesTest, PendingLinesAreNumberedPerTable)
{
    // Table number and the line number expected for it. The fourth line gets 3 although a line for
    // table 2 came just before, because each table counts on its own.
    const std::pair<const char *, qint64> lines[] = {{"1", 1}, {"1", 2}, {"2", 1}, {"1", 3}, {"2", 2}};
    for (const auto &[fjh, expected] : lines) {
        PendingOrderLine l{QString::fromLatin1(fjh), 0};
        beforePost(server(), l, Post::Insert);
        EXPECT_EQ(l.xh, expected) << fjh;
        // Must happen within the loop: the next number comes from the lines already stored, so
        // without this table 1 would get 1 again.
        Query(server(), QStringLiteral("insert into ftxhmxlsb(Fjh, xh) values(:f, :x)"))
            .bind(QStringLiteral("f"), l.Fjh).bind(QStringLiteral("x"), l.xh).exec();
    }
    PendingOrderLine edited{QStringLiteral("1"), 9};
    beforePost(server(), edited, Post::Edit);
    EXPECT_EQ(edited.xh, 9);
}

TEST_F(RowRulesTest, NewCreditUnitNeedsCodeAndUniqueName)
{
    // The discount is left empty to have the rule fill in 10; the cases below give 8.5 to show
    // that a given value is kept.
    CreditUnit u{QStringLiteral("01"), QStringLiteral("华光公司"), std::nullopt};
    ASSERT_FALSE(beforePost(server(), u, Post::Insert));
    EXPECT_EQ(u.zkd, 10);
    exec(QStringLiteral("insert into qddwb(dwbh, dwmc, zkd) values('01', '华光公司', 10)"));

    struct Case {
        CreditUnit row;
        std::optional<QString> refusal;
    };
    const Case cases[] = {
        {{"", "新单位", 9}, QString()},
        {{"02", "", 9}, QString()},
        {{"02", "华光公司", 9}, QStringLiteral("签单单位名称相同不能保存！")},
        {{"02", "新单位", 8.5}, std::nullopt},
    };
    for (Case c : cases) {
        const Verdict v = beforePost(server(), c.row, Post::Insert);
        ASSERT_EQ(v.has_value(), c.refusal.has_value()) << c.row.dwmc.toStdString();
        if (v) {
            EXPECT_EQ(v->message, *c.refusal);
        } else {
            EXPECT_EQ(c.row.zkd, 8.5);
        }
    }
    // A name in use and an empty discount, yet the edit passes, as these checks apply to new rows.
    CreditUnit renamed{QStringLiteral("03"), QStringLiteral("华光公司"), std::nullopt};
    EXPECT_FALSE(beforePost(server(), renamed, Post::Edit));
}

TEST_F(RowRulesTest, NewStockMoveNeedsAnItemAndAQuantity)
{
    struct Case {
        StockMove row;
        std::optional<QString> refusal;
    };
    // The second case lacks both item and quantity and gets the message about the item, so that
    // check comes first. Only a quantity of exactly 0 is refused, with a message that depends on
    // the direction; -2 and 0.5 pass.
    const Case cases[] = {
        {{StockMove::In, "", 3}, QStringLiteral("项目名称不能为空！")},
        {{StockMove::Out, "", 0}, QStringLiteral("项目名称不能为空！")},
        {{StockMove::In, "可乐", 0}, QStringLiteral("入库数量不能为0")},
        {{StockMove::Out, "可乐", 0}, QStringLiteral("出库数量不能为0")},
        {{StockMove::In, "可乐", -2}, std::nullopt},
        {{StockMove::Out, "可乐", 0.5}, std::nullopt},
    };
    for (Case c : cases) {
        // This overload takes no server, as the verdict rests on the row alone.
        const Verdict v = beforePost(c.row, Post::Insert);
        ASSERT_EQ(v.has_value(), c.refusal.has_value()) << c.row.Xmmc.toStdString() << c.row.quantity;
        if (v) {
            EXPECT_EQ(v->message, *c.refusal);
        }
    }
    StockMove edited{StockMove::In, QString(), 0};
    EXPECT_FALSE(beforePost(edited, Post::Edit));
}

TEST_F(RowRulesTest, NewWaiterIsCheckedAndNumberedAndEveryPostRecomputesTheCode)
{
    Waiter empty{QString(), std::nullopt, 0, QString()};
    const Verdict silent = beforePost(server(), empty, Post::Insert);
    ASSERT_TRUE(silent);
    EXPECT_TRUE(silent->message.isEmpty());

    // The name has spaces around it, which the code "ZS" ignores, and the empty age becomes 0.
    Waiter w{QStringLiteral(" 张三 "), std::nullopt, 0, QString()};
    ASSERT_FALSE(beforePost(server(), w, Post::Insert));
    EXPECT_EQ(w.Nl, 0);
    EXPECT_EQ(w.xh, 1);
    EXPECT_EQ(w.Pyjsm, QStringLiteral("ZS"));
    // Stored with number 4 rather than the 1 just given, so that the next waiter must get 5. The
    // spaces are kept so that the twin below has the identical name.
    exec(QStringLiteral("insert into fwydjb(Ygxm, Nl, xh) values(' 张三 ', 0, 4)"));

    Waiter twin{QStringLiteral(" 张三 "), 30, 0, QString()};
    const Verdict v = beforePost(server(), twin, Post::Insert);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->message, QStringLiteral("服务员姓名相同不能保存！"));

    Waiter next{QStringLiteral("李四"), 30, 0, QString()};
    ASSERT_FALSE(beforePost(server(), next, Post::Insert));
    EXPECT_EQ(next.xh, 5);
    EXPECT_EQ(next.Nl, 30);

    w.Ygxm = QStringLiteral("李四");
    // Emptied to show that an edit does not put the 0 back, while the code still follows the new
    // name.
    w.Nl.reset();
    EXPECT_FALSE(beforePost(server(), w, Post::Edit));
    EXPECT_EQ(w.Pyjsm, QStringLiteral("LS"));
    EXPECT_FALSE(w.Nl);
}

}
