/*
 * Checks the rules for the front desk's basic records: dining tables, charge items with their
 * prices and stock rows, waiters and credit units. Rows go in through TableSetup, ChargeItems and
 * StaffRegisters, whose save calls give back a refusal or no value and fill in fields such as xh
 * and the Pyjsm code. The tests then look at the stored tables, often with plain SQL. Items in
 * sfxmb and their stock in cpkcb are matched by name, which is why renaming, deleting, repricing
 * and switching stock tracking are each followed into both tables.
 */
#include "frontdesk/ChargeItems.h"
#include "frontdesk/StaffRegisters.h"
#include "frontdesk/TableSetup.h"
#include "support/DbFixture.h"
#include "support/Literals.h"
#include "support/OtherWorkstation.h"

#include "core/db/Query.h"

namespace {

using db::Query;

class MasterDataTest : public DbTest {
protected:
    // The query must name its column v. Going past the register classes shows what was really
    // stored, not what they report back.
    QStringList column(const QString &sql)
    {
        QStringList out;
        Query q(server(), sql);
        q.exec();
        while (q.next()) out << q.value(QStringLiteral("v")).toString();
        return out;
    }
    static Money m(const char *t) { return Money::parse(QString::fromUtf8(t)).value(); }
    ChargeItemRow item(const char *name, bool stock = false)
    {
        ChargeItemRow r;
        r.xmmc = QString::fromUtf8(name);
        r.dl = QStringLiteral("厨部");
        r.xl = QStringLiteral("热菜");
        r.dw = QStringLiteral("份");
        r.cbdj = m("10");
        r.yhhdj = m("12.5");
        r.Sfcykc = stock;
        return r;
    }
};

TEST_F(MasterDataTest, BatchGenerationNumbersNamesAndDefaults)
{
    ASSERT_FALSE(TableSetup::generate(server(), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("大厅"), {}));
    const auto rows = TableSetup::list(server());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].fjh, QStringLiteral("3"));
    EXPECT_EQ(rows[2].fjmc, QStringLiteral("3 大厅"));
    EXPECT_EQ(rows[2].xh, 3);
    // Generated tables get edrs 8 and bxfy 6, while a row from newRow gets 4 and 20; the two sets
    // of defaults are separate.
    EXPECT_EQ(rows[2].edrs, 8);
    EXPECT_EQ(rows[2].bxfy.toPlainString(), QStringLiteral("6"));
    EXPECT_EQ(rows[2].fjzt, QStringLiteral("空闲"));
    EXPECT_FALSE(rows[2].sfjf);
    EXPECT_EQ(rows[2].xybxs, 30);
    EXPECT_EQ(rows[2].dybxs, 60);

    // A letter pads to the typed width; overlapping runs add only the missing numbers.
    ASSERT_FALSE(TableSetup::generate(server(), QStringLiteral("008"), QStringLiteral("011"), QStringLiteral("包厢"),
                                      QStringLiteral("B")));
    // 2 and 3 exist already and are skipped without a refusal, so just 4 is added. Seven rows
    // stand before it, which makes its xh 8.
    ASSERT_FALSE(TableSetup::generate(server(), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("大厅"), {}));
    EXPECT_EQ(column(QStringLiteral("select fjh as v from ftb order by iid")),
              (QStringList{"1", "2", "3", "B008", "B009", "B010", "B011", "4"}));
    EXPECT_EQ(column(QStringLiteral("select xh as v from ftb where fjh='4'")), QStringList{"8"});
}

TEST_F(MasterDataTest, BatchGenerationRefusals)
{
    struct Case { const char *from, *to, *type, *letter, *message; };
    // Each case breaks one condition: no start number, no type, a start above the end, and five
    // digits together with a letter. The same five-digit run is accepted further down once the
    // letter is left out.
    for (const Case &c : {Case{"", "3", "大厅", "", "请填写完整的信息！"},
                          // A fresh folder has no table type yet: the message says where to add one.
                          Case{"1", "3", "", "", "请先在其它参数设置中添加餐台类型"},
                          Case{"5", "3", "大厅", "", "开始房台号不能大于结束房台号！"},
                          Case{"10000", "10001", "大厅", "A", "当餐台号有字母标识时,餐台号数字最长为4位"}}) {
        const auto r = TableSetup::generate(server(), QString::fromUtf8(c.from), QString::fromUtf8(c.to),
                                            QString::fromUtf8(c.type), QString::fromUtf8(c.letter));
        EXPECT_EQ(r.value_or(QStringLiteral("(stored)")), QString::fromUtf8(c.message)) << c.from << c.to;
    }
    EXPECT_FALSE(TableSetup::generate(server(), QStringLiteral("10000"), QStringLiteral("10001"), QStringLiteral("大厅"), {}));
    // With a table type on record, a missing type is an incomplete form and no longer a setup that
    // has yet to be done.
    db::Query(server(), QStringLiteral("insert into ftlxb(ftlx) values('大厅')")).exec();
    EXPECT_EQ(TableSetup::generate(server(), QStringLiteral("1"), QStringLiteral("3"), QString(), {}),
              QStringLiteral("请填写完整的信息！"));
    // Text that is not a number does not become a refusal message; the call throws, so a caller
    // has to be ready for both.
    EXPECT_THROW(TableSetup::generate(server(), QStringLiteral("x"), QStringLiteral("2"), QStringLiteral("大厅"), {}),
                 std::exception);
    EXPECT_EQ(TableSetup::list(server()).size(), 2);
}

TEST_F(MasterDataTest, GridRowsGoThroughTheRuleAndDeletionRenumbers)
{
    DiningTableRow a = TableSetup::newRow(QStringLiteral("大厅"));
    a.fjh = QStringLiteral("A01");
    a.fjmc = QStringLiteral("A01 大厅");
    ASSERT_FALSE(TableSetup::save(server(), a));
    EXPECT_EQ(a.edrs, 4);
    EXPECT_EQ(a.bxfy.toPlainString(), QStringLiteral("20"));

    DiningTableRow dup = TableSetup::newRow(QStringLiteral("大厅"));
    dup.fjh = QStringLiteral("A01");
    dup.fjmc = QStringLiteral("other");
    EXPECT_EQ(TableSetup::save(server(), dup), QStringLiteral("餐台号相同不能保存！"));

    ASSERT_FALSE(TableSetup::generate(server(), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("大厅"), {}));
    // An edited row may repeat a number.
    a.fjh = QStringLiteral("2");
    // The row was stored above, so this save changes an existing row and the check for equal
    // numbers does not stop it, although the generated run already has a table 2.
    EXPECT_FALSE(TableSetup::save(server(), a));
    // Four rows less one leave three, and xh is numbered afresh so that no gap stays.
    TableSetup::remove(server(), TableSetup::list(server())[1].iid);
    EXPECT_EQ(column(QStringLiteral("select xh as v from ftb order by iid")), (QStringList{"1", "2", "3"}));
}

TEST_F(MasterDataTest, StockRowFollowsTheStockFlag)
{
    ChargeItemRow r = item("红烧肉");
    ASSERT_FALSE(ChargeItems::save(server(), r));
    EXPECT_EQ(r.xh, 1);
    EXPECT_EQ(r.Pyjsm, QStringLiteral("HSR"));
    EXPECT_EQ(ChargeItems::stockQuantity(server(), r.xmmc), 0.0);
    EXPECT_TRUE(column(QStringLiteral("select Xmmc as v from cpkcb")).isEmpty());

    // Turning tracking on creates the stock row at 0. Changing another flag must not add a second
    // one, and turning tracking off removes the row because its quantity is still 0.
    ChargeItems::setFlag(server(), r, QStringLiteral("Sfcykc"), true);
    EXPECT_EQ(column(QStringLiteral("select Kcsl as v from cpkcb")), QStringList{"0"});
    ChargeItems::setFlag(server(), r, QStringLiteral("sfcyjf"), true);
    EXPECT_EQ(column(QStringLiteral("select Kcsl as v from cpkcb")).size(), 1);
    ChargeItems::setFlag(server(), r, QStringLiteral("Sfcykc"), false);
    EXPECT_TRUE(column(QStringLiteral("select Xmmc as v from cpkcb")).isEmpty());

    // A stock row holding a quantity stays when tracking stops.
    ChargeItems::setFlag(server(), r, QStringLiteral("Sfcykc"), true);
    Query(server(), QStringLiteral("update cpkcb set Kcsl = 3")).exec();
    ChargeItems::setFlag(server(), r, QStringLiteral("Sfcykc"), false);
    EXPECT_EQ(ChargeItems::stockQuantity(server(), r.xmmc), 3.0);
    EXPECT_EQ(column(QStringLiteral("select sfcyjf as v from sfxmb")).size(), 1);

    ChargeItemRow dup = item("红烧肉");
    EXPECT_EQ(ChargeItems::save(server(), dup), QStringLiteral("项目名称相同不能保存！"));
    ChargeItems::removeWithStock(server(), r.iid, r.xmmc);
    EXPECT_TRUE(column(QStringLiteral("select Xmmc as v from cpkcb")).isEmpty());
    EXPECT_TRUE(ChargeItems::list(server()).isEmpty());
}

TEST_F(MasterDataTest, ARenamedItemTakesItsStockAlong)
{
    ChargeItemRow wine = item("酒", true);
    ASSERT_FALSE(ChargeItems::save(server(), wine));
    Query(server(), QStringLiteral("update cpkcb set Kcsl = 1000")).exec();
    // Lists the stock as name=quantity in iid order, so one comparison shows both which rows exist
    // and where the quantity went.
    const auto stock = [&] {
        QStringList out;
        Query q(server(), QStringLiteral("select Xmmc, Kcsl from cpkcb order by iid"));
        q.exec();
        while (q.next()) out << q.text(0) + u'=' + QString::number(q.real(1));
        return out;
    };

    // Saving a change takes the row as it was read and the row as it should become. The old name
    // is needed to find the stock row, which then takes on the new name and a new code but keeps
    // its 1000.
    ChargeItemRow loaded = wine;
    wine.xmmc = QStringLiteral("酒X");
    ASSERT_FALSE(ChargeItems::save(server(), loaded, wine));
    EXPECT_EQ(stock(), QStringList{"酒X=1000"});
    EXPECT_EQ(column(QStringLiteral("select Pyjsm as v from cpkcb")), QStringList{"JX"});

    // A name whose stock row outlived its item: the two stocks stay apart.
    ChargeItemRow beer = item("啤酒", true);
    ASSERT_FALSE(ChargeItems::save(server(), beer));
    Query(server(), QStringLiteral("update cpkcb set Kcsl = 5 where Xmmc = '啤酒'")).exec();
    // Removing the item alone leaves its stock row of 5 behind under the old name.
    ChargeItems::remove(server(), beer.iid);
    loaded = wine;
    wine.xmmc = QStringLiteral("啤酒");
    // Accepting the name would put two stocks, 1000 and 5, under 啤酒, so the whole change is
    // refused and both tables stay as they were.
    EXPECT_EQ(ChargeItems::save(server(), loaded, wine), u("项目名称为：啤酒的库存记录已经存在，不能改为此名称！"));
    EXPECT_EQ(column(QStringLiteral("select xmmc as v from sfxmb")), QStringList{"酒X"});
    EXPECT_EQ(stock(), (QStringList{"酒X=1000", "啤酒=5"}));

    // Stock kept after tracking stopped goes along too.
    wine = *ChargeItems::findById(server(), wine.iid);
    // The row was read again because the refused save left the unaccepted name in it. With 1000 in
    // stock, turning tracking off keeps the stock row.
    ASSERT_FALSE(ChargeItems::setFlag(server(), wine, QStringLiteral("Sfcykc"), false));
    loaded = wine;
    wine.xmmc = QStringLiteral("黄酒");
    ASSERT_FALSE(ChargeItems::save(server(), loaded, wine));
    EXPECT_EQ(stock(), (QStringList{"黄酒=1000", "啤酒=5"}));
}

TEST_F(MasterDataTest, ANameThatReadsAsAReturnOrAGiftIsRefused)
{
    for (const char *name : {"赠送果盘", "退单手续费", "果盘(赠送)", "退单"}) {
        // The marker words are refused at the start of a name, at its end and on their own; the
        // same words mark gift and return lines on a bill.
        ChargeItemRow r = item(name);
        EXPECT_EQ(ChargeItems::save(server(), r), ChargeItems::MarkerNameRefusal) << name;
    }
    EXPECT_TRUE(ChargeItems::list(server()).isEmpty());

    ChargeItemRow r = item("果盘");
    ASSERT_FALSE(ChargeItems::save(server(), r));
    ChargeItemRow loaded = r;
    r.xmmc = QStringLiteral("赠送果盘");
    EXPECT_EQ(ChargeItems::save(server(), loaded, r), ChargeItems::MarkerNameRefusal);
    EXPECT_EQ(column(QStringLiteral("select xmmc as v from sfxmb")), QStringList{"果盘"});

    // One stored before the rule can still be priced, and renamed away.
    Query(server(), QStringLiteral("update sfxmb set xmmc = '赠送果盘'")).exec();
    r = loaded = *ChargeItems::findById(server(), r.iid);
    r.yhhdj = m("20");
    // The stored name already holds the marker word, but it does not change here, so the name rule
    // does not stop the new price.
    EXPECT_FALSE(ChargeItems::save(server(), loaded, r));
    loaded = r;
    r.xmmc = QStringLiteral("水果拼盘");
    EXPECT_FALSE(ChargeItems::save(server(), loaded, r));
}

TEST_F(MasterDataTest, PriceChangesAndFilters)
{
    for (const char *n : {"红烧肉", "红茶", "绿茶"}) {
        ChargeItemRow r = item(n, true);
        if (QString::fromUtf8(n).endsWith(QStringLiteral("茶"))) r.xl = QStringLiteral("饮料");
        ASSERT_FALSE(ChargeItems::save(server(), r));
    }
    ChargeItemFilter f;
    f.namePrefix = QStringLiteral("红");
    EXPECT_EQ(ChargeItems::find(server(), f).size(), 2);
    f.xl = QStringLiteral("饮料");
    EXPECT_EQ(ChargeItems::find(server(), f).size(), 1);
    EXPECT_EQ(ChargeItems::find(server(), ChargeItemFilter{{}, {}, {}, QStringLiteral("LC")}).size(), 1);
    // A percent sign is searched for as itself; taken as a wildcard it would match all three
    // items.
    EXPECT_TRUE(ChargeItems::find(server(), ChargeItemFilter{QStringLiteral("%"), {}, {}, {}}).isEmpty());

    const auto all = ChargeItems::list(server());
    // 12.5 plus 10 percent is 13.75. The last argument decides the rounding: true stores the whole
    // number 14, false keeps 13.75. A negative percent lowers the price, so a cost of 10 less 5
    // percent becomes 9.5.
    ChargeItems::changePrices(server(), all.mid(0, 1), ChargeItems::PriceKind::Sale, 10, true);
    ChargeItems::changePrices(server(), all.mid(1, 1), ChargeItems::PriceKind::Sale, 10, false);
    ChargeItems::changePrices(server(), all.mid(2, 1), ChargeItems::PriceKind::Cost, -5, false);
    EXPECT_EQ(column(QStringLiteral("select yhhdj as v from sfxmb order by iid")).size(), 3);
    const auto after = ChargeItems::list(server());
    EXPECT_EQ(after[0].yhhdj->toPlainString(), QStringLiteral("14"));
    EXPECT_EQ(after[1].yhhdj->toPlainString(), QStringLiteral("13.75"));
    EXPECT_EQ(after[2].cbdj->toPlainString(), QStringLiteral("9.5"));
    // The stock row keeps its own copy of the cost price in Dj, so a cost change has to reach
    // cpkcb as well.
    Query q(server(), QStringLiteral("select Dj from cpkcb where xmmc = :m"));
    q.bind(QStringLiteral("m"), QStringLiteral("绿茶")).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.money(QStringLiteral("Dj")).toPlainString(), QStringLiteral("9.5"));

    const auto rows = ChargeItems::exportRows(after);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1].size(), 12);
    EXPECT_EQ(rows[1][7], QStringLiteral("True"));
    EXPECT_EQ(rows[1][11], QString());
    // Prices and the commission as the list shows them.
    EXPECT_EQ(rows[1][6], QStringLiteral("14.00"));
    EXPECT_EQ(rows[2][6], QStringLiteral("13.75"));
    EXPECT_EQ(rows[3][5], QStringLiteral("9.50"));
}

TEST_F(MasterDataTest, PriceChangeStartsFromThePriceStoredNotTheOneListed)
{
    const auto add = [&](const char *n) {
        ChargeItemRow r = item(n, true);
        return ChargeItems::save(server(), r);
    };
    for (const char *n : {"红烧肉", "绿茶", "白饭"}) ASSERT_FALSE(add(n));
    struct Case {
        ChargeItems::PriceKind kind;
        const char *column;
    } cases[] = {{ChargeItems::PriceKind::Sale, "yhhdj"}, {ChargeItems::PriceKind::Cost, "cbdj"}};
    for (const Case &c : cases) {
        const QString col = QString::fromLatin1(c.column);
        Query(server(), QStringLiteral("update sfxmb set %1 = 12.5").arg(col)).exec();
        const auto listed = ChargeItems::list(server());
        // Another workstation reprices one item and deletes another after the list was read.
        OtherWorkstation other(server().params(), folder->path());
        other.run({}, [&](db::Database &s, db::Database &) {
            Query(s, QStringLiteral("update sfxmb set %1 = 20 where xmmc = :m").arg(col))
                .bind(QStringLiteral("m"), QStringLiteral("红烧肉")).exec();
            Query(s, QStringLiteral("delete from sfxmb where xmmc = :m")).bind(QStringLiteral("m"), QStringLiteral("白饭")).exec();
        });
        // The other workstation has to finish before the prices change, or the list might not be
        // out of date yet. An empty text means it ran without an error.
        ASSERT_EQ(other.finish(), QString());

        ChargeItems::changePrices(server(), listed, c.kind, 10, false);
        EXPECT_EQ(column(QStringLiteral("select %1 as v from sfxmb order by iid").arg(col)).size(), 2);
        const auto after = ChargeItems::list(server());
        const auto price = [&](int i) {
            return (c.kind == ChargeItems::PriceKind::Cost ? after[i].cbdj : after[i].yhhdj)->toPlainString();
        };
        // 10 percent on the stored 20 is 22. Reckoned from the listed 12.5 it would be 13.75,
        // which would wipe out the other workstation's price. The item deleted there must not come
        // back either, hence two rows.
        EXPECT_EQ(price(0), QStringLiteral("22")) << c.column;
        EXPECT_EQ(price(1), QStringLiteral("13.75")) << c.column;
        // Puts back the item deleted elsewhere, so that the next price kind starts with three
        // items again.
        ASSERT_FALSE(add("白饭"));
    }
    Query q(server(), QStringLiteral("select Dj from cpkcb where xmmc = :m"));
    q.bind(QStringLiteral("m"), QStringLiteral("红烧肉")).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.money(QStringLiteral("Dj")).toPlainString(), QStringLiteral("22"));
}

TEST_F(MasterDataTest, WaitersAndCreditUnits)
{
    for (const char *n : {"张三", "李四", "王五"}) {
        WaiterRow w;
        w.Ygxm = QString::fromUtf8(n);
        ASSERT_FALSE(StaffRegisters::save(server(), w));
        EXPECT_EQ(w.Nl, 0);
    }
    WaiterRow dup;
    dup.Ygxm = QStringLiteral("张三");
    EXPECT_EQ(StaffRegisters::save(server(), dup), QStringLiteral("服务员姓名相同不能保存！"));
    auto ws = StaffRegisters::waiters(server());
    EXPECT_EQ(ws[0].Pyjsm, QStringLiteral("ZS"));
    StaffRegisters::removeWaiter(server(), ws[1].iid);
    EXPECT_EQ(column(QStringLiteral("select xh as v from fwydjb order by iid")), (QStringList{"1", "2"}));

    CreditUnitRow u;
    u.dwbh = QStringLiteral("D01");
    u.dwmc = QStringLiteral("某公司");
    ASSERT_FALSE(StaffRegisters::save(server(), u));
    EXPECT_EQ(StaffRegisters::units(server())[0].zkd, 10.0);
    CreditUnitRow noCode;
    noCode.dwmc = QStringLiteral("另一家");
    // This is a refusal with an empty text: the result holds a string, while that of a stored row
    // holds none. Callers must test for a value and not for a text.
    EXPECT_EQ(StaffRegisters::save(server(), noCode), QString());
    CreditUnitRow same = u;
    // Clearing the iid makes the copy a new row; with the stored one it would count as an edit of
    // the same unit.
    same.iid = 0;
    EXPECT_EQ(StaffRegisters::save(server(), same), QStringLiteral("签单单位名称相同不能保存！"));
}

} // namespace
