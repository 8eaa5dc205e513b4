/*
 * Settles bills built by the fixture and checks what becomes of their lines: rates, merging, the
 * log of returns, bill numbers, commissions, stock and the header's sums. Lines are gathered in
 * ftjzmxlsb, and a settlement moves them to ftxhmxb under a header in ftxhhzb, both found by
 * reallsh. Tests with several cases mostly open a new table per case, so that each bill has a
 * number of its own to query by. Tests of refusals keep one bill and check that it is still
 * gathered and unchanged, since a settled bill would leave the next case nothing to refuse. The
 * form has to be taken after the last line is written, because it carries their total.
 */
#include "CheckoutFixture.h"

#include "core/Session.h"
#include "core/db/Query.h"
#include "frontdesk/FrontCashier.h"
#include "frontdesk/LineChanges.h"
#include "frontdesk/TableMoves.h"
#include "settlement/CheckoutWork.h"
#include "settlement/PaymentMethod.h"

#include <cmath>
#include "support/Literals.h"
#include "support/RoundTrips.h"

using db::Query;
namespace PM = PaymentMethod;

namespace {

using CheckoutLines = CheckoutTest;

// The figures a rate acts on. One fish of 50 at rate 8 is stored with zkd 8, xsje 50, and both
// zkhje and zkdj 40.
struct Stored {
    double sl, zkd;
    Money xsje, zkhje, zkdj;
};

Stored storedLine(db::Database &db, const QString &where)
{
    // The condition has to single out one line, as only the first row found is read.
    Query q(db, QStringLiteral("select sl, zkd, xsje, zkhje, zkdj from ftxhmxb where ") + where);
    q.exec();
    // Without a matching row everything stays zero. That shows up as a rate of 0, which differs
    // from the 8 or 10 the callers expect.
    Stored s{};
    if (q.next()) {
        s.sl = q.real(QStringLiteral("sl"));
        s.zkd = q.real(QStringLiteral("zkd"));
        s.xsje = q.money(QStringLiteral("xsje"));
        s.zkhje = q.money(QStringLiteral("zkhje"));
        s.zkdj = q.money(QStringLiteral("zkdj"));
    }
    return s;
}

// A rate applies to a line when its item is discountable and its merged quantity isn't 0. The bill
// holds a line for each way this can turn out, and both sources of a rate must treat them the
// same.
TEST_F(CheckoutLines, ManualAndCreditUnitRatesDiscountOnlyDiscountableLinesOfSomeQuantity)
{
    item({.name = "鱼", .price = "50", .discount = true});
    item({.name = "虾", .price = "10", .discount = true});
    item({.name = "蟹", .price = "30", .discount = true});
    item({.name = "啤酒", .dl = "吧台", .price = "10"});
    creditUnit(QStringLiteral("D01"), u("东方公司"), 8);
    struct Case {
        int method;
        bool manual;
        const char *header; // the header's zkhje
        // The header records a rate given by hand, but stays at 10 for a credit unit even though
        // the lines carry 8.
        double headerRate;
    };
    // Rate 8 by hand, and a credit unit of rate 8: the lines come out alike.
    const Case cases[] = {{PM::Cash, true, "59", 8}, {PM::CreditAccount, false, "59", 10}};
    int n = 0;
    for (const Case &c : cases) {
        // n is raised here, so failure messages count the cases from 1 while the table names start
        // at M0.
        const QString fjh = QStringLiteral("M%1").arg(n++);
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("鱼"), 1);
        line(fjh, u("虾"), -1, u("(退单)"));  // a return standing alone
        line(fjh, u("蟹"), 1);
        line(fjh, u("蟹"), -1, u("(退单)"));  // merged to quantity 0
        line(fjh, u("啤酒"), 3);
        // An amount left on the beer by an earlier rate does not survive: it is charged in full.
        Query(server(), QStringLiteral("update ftjzmxlsb set zkhje = 27 where xmmc = :n")).bind(QStringLiteral("n"), u("啤酒")).exec();
        // The gross total is 50 - 10 + 30 - 30 + 30 = 70, which is what the form carries before
        // any rate is applied.
        CheckoutForm f = form(c.method);
        // The manual rate is filled in for both cases but switched on only for cash, so the 8 on
        // the credit bill must come from the unit's own row.
        f.manualDiscount = c.manual;
        f.manualRate = QStringLiteral("8");
        // The form holds number and name in one text; the header is expected to keep just the
        // number D01.
        f.creditUnit = c.manual ? QString() : u("D01 东方公司");
        f.discount = QStringLiteral("3");
        ASSERT_EQ(refusal(f), QString()) << n;
        const QString bill = QStringLiteral("reallsh = 'XH-%1' and ").arg(fjh);
        const Stored fish = storedLine(server(), bill + QStringLiteral("xmmc = '鱼'"));
        EXPECT_DOUBLE_EQ(fish.zkd, 8) << n;
        EXPECT_EQ(fish.zkhje, m("40")) << n;
        EXPECT_EQ(fish.zkdj, m("40")) << n;
        const Stored prawn = storedLine(server(), bill + QStringLiteral("xmmc = '虾'"));
        EXPECT_DOUBLE_EQ(prawn.zkd, 8) << n;
        // The rate applies to a return as well: -10 becomes -8, giving back what a discounted
        // prawn would have cost.
        EXPECT_EQ(prawn.zkhje, m("-8")) << n;
        const Stored crab = storedLine(server(), bill + QStringLiteral("xmmc = '蟹'"));
        EXPECT_EQ(crab.sl, 0) << n;
        // Sale and return cancel out to quantity 0, so the merged line keeps rate 10 although the
        // item is discountable.
        EXPECT_DOUBLE_EQ(crab.zkd, 10) << n;
        EXPECT_EQ(crab.zkhje, Money()) << n;
        const Stored beer = storedLine(server(), bill + QStringLiteral("xmmc = '啤酒'"));
        EXPECT_DOUBLE_EQ(beer.zkd, 10) << n;
        EXPECT_EQ(beer.zkhje, m("30")) << n;
        // Five lines were written and four are stored, because the two crab lines became one. The
        // line of quantity 0 is kept, not dropped.
        EXPECT_EQ(count(QStringLiteral("ftxhmxb"), bill + QStringLiteral("1 = 1")), 4) << n;
        // 40 − 8 + 0 + 30 − 3 given off.
        EXPECT_EQ(money(QStringLiteral("select zkhje from ftxhhzb where reallsh = 'XH-%1'").arg(fjh)), m(c.header)) << n;
        EXPECT_DOUBLE_EQ(real(QStringLiteral("select zkd from ftxhhzb where reallsh = 'XH-%1'").arg(fjh)), c.headerRate);
        EXPECT_EQ(money(QStringLiteral("select sgsryhje from ftxhhzb where reallsh = 'XH-%1'").arg(fjh)), m("3")) << n;
    }
    // M1 is the credit unit's bill, the second case.
    EXPECT_EQ(text(QStringLiteral("select khkh from ftxhhzb where reallsh = 'XH-M1'")), QStringLiteral("D01"));
}

// Each wrong input has its own message, so the table of cases also fixes which check answers
// first. The bill is one fish of 50.
TEST_F(CheckoutLines, DiscountAmountAndManualRateAreBounded)
{
    item({.name = "鱼", .price = "50", .discount = true});
    struct Case {
        int method;
        const char *discount;
        bool manual;
        const char *rate;
        const char *refusal;
    };
    // Rates 11 and -1 are readable numbers outside the range and get the range message, while text
    // that isn't a plain decimal gets the format message. With cash and voucher the same field is
    // the voucher's amount, hence the different wording for 1e2.
    const Case cases[] = {
        {PM::Cash, "-1", false, "", "优惠金额不能小于0！"},
        {PM::Cash, "abc", false, "", "优惠金额“abc”不是有效的金额！"},
        // Pasted past the fen: never taken as 0.
        {PM::Cash, "0.00005", false, "", "优惠金额最多两位小数！"},
        {PM::CashAndVoucher, "1e2", false, "", "赠卷金额“1e2”不是有效的金额！"},
        {PM::Cash, "50.01", false, "", "优惠金额不能大于应收金额！"},
        {PM::Cash, "40.01", true, "8", "优惠金额不能大于应收金额！"}, // more than the discounted 40
        {PM::CashAndVoucher, "51", false, "", "优惠金额不能大于应收金额！"},
        {PM::Cash, "0", true, "11", "折扣必须在0到10之间！"},
        {PM::Cash, "0", true, "-1", "折扣必须在0到10之间！"},
        {PM::Cash, "0", true, "8x", "打折数据格式不对！"},
        // QString::toDouble reads these, and NaN passed the range test.
        {PM::Cash, "0", true, "nan", "打折数据格式不对！"},
        {PM::Cash, "0", true, "inf", "打折数据格式不对！"},
        {PM::Cash, "0", true, "8e-1", "打折数据格式不对！"},
        {PM::Cash, "0", true, "8,5", "打折数据格式不对！"},
        {PM::StoredValueCard, "0", true, "8", "此种结算方式不支持手动折扣"},
        {PM::CreditAccount, "0", true, "8", "此种结算方式不支持手动折扣"},
        {PM::Voucher, "0", true, "8", "此种结算方式不支持手动折扣"},
    };
    chooseTable(QStringLiteral("A1"), QStringLiteral("XH-A1"));
    line(QStringLiteral("A1"), u("鱼"), 1);
    for (const Case &c : cases) {
        // All cases share table A1. This works because a refusal leaves the bill gathered, so
        // every form reads the same total of 50 again.
        CheckoutForm f = form(c.method);
        f.discount = QString::fromLatin1(c.discount);
        f.manualDiscount = c.manual;
        f.manualRate = QString::fromLatin1(c.rate);
        EXPECT_EQ(refusal(f), u(c.refusal)) << c.discount << " " << c.rate;
    }
    EXPECT_EQ(count(QStringLiteral("ftxhhzb")), 0);
    // The case of 40.01 at rate 8 is refused against a discounted total of 40. The line standing
    // at 50 afterwards shows that the rate was not left behind.
    EXPECT_EQ(count(QStringLiteral("ftjzmxlsb"), QStringLiteral("zkhje = 50 and jzfs is null")), 1);
    // The whole bill may be given off.
    CheckoutForm f = form(PM::Cash);
    // Equal to the total is the upper bound and is accepted; 50.01 above was one fen too many.
    f.discount = QStringLiteral("50");
    EXPECT_EQ(refusal(f), QString());
    EXPECT_EQ(money(QStringLiteral("select zkhje from ftxhhzb")), Money());
}

// A rate stored outside 0..10 (by an older program or straight in the
// database) is refused with a message instead of multiplying the bill.
TEST_F(CheckoutLines, AStoredRateOutsideZeroToTenIsRefusedNotApplied)
{
    item({.name = "鱼", .price = "50", .discount = true});
    // Rates count in tenths of the price, so 85 would turn a bill of 50 into 425 and the unit's 75
    // would turn it into 375.
    memberType(u("金卡"), 85, 0);
    card(QStringLiteral("G1"), u("金卡"), "1000");
    creditUnit(QStringLiteral("D75"), u("七五公司"), 75);
    creditUnit(QStringLiteral("DN"), u("负折公司"), -1);
    struct Case {
        int method;
        const char *card;
        const char *unit;
        const char *refusal;
    };
    const Case cases[] = {
        {PM::StoredValueCard, "G1", "",
         "会员类型“金卡”的折扣85不在0到10之间，不能按它结帐，请先在会员类型设置中改正！"},
        {PM::CreditAccount, "", "D75 七五公司",
         "签单单位“D75”的折扣75不在0到10之间，不能按它结帐，请先在签单单位设置中改正！"},
        {PM::CreditAccount, "", "DN 负折公司",
         "签单单位“DN”的折扣-1不在0到10之间，不能按它结帐，请先在签单单位设置中改正！"},
    };
    chooseTable(QStringLiteral("A1"), QStringLiteral("XH-A1"));
    line(QStringLiteral("A1"), u("鱼"), 1);
    for (const Case &c : cases) {
        CheckoutForm f = form(c.method);
        f.card = QString::fromLatin1(c.card);
        // The card's history goes into the form beside its number. The credit unit cases make the
        // same look-up with an empty number.
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        f.creditUnit = u(c.unit);
        EXPECT_EQ(refusal(f), u(c.refusal)) << c.unit;
    }
    // No header was stored, the line keeps its full price and the card its balance, so all three
    // refusals came without a lasting change.
    EXPECT_EQ(count(QStringLiteral("ftxhhzb")), 0);
    EXPECT_EQ(count(QStringLiteral("ftjzmxlsb"), QStringLiteral("zkd = 10 and zkhje = 50 and jzfs is null")), 1);
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = 'G1'")), m("1000"));

    // The dialog's look-ups say so before the cashier presses "确定".
    const CheckoutWork::CardLookup look = CheckoutWork::lookUpCard(server(), ws, QStringLiteral("G1"), PM::StoredValueCard);
    // A card look-up reports the refusal in its result, whereas choosing a credit unit and
    // applying a manual rate throw it.
    EXPECT_EQ(look.refusal, u(cases[0].refusal));
    EXPECT_FALSE(look.discounted);
    // Written as try and catch because the message is compared too; the failure line is reached
    // when nothing is thrown.
    try {
        CheckoutWork::chooseCreditUnit(server(), ws, u("D75 七五公司"));
        ADD_FAILURE() << "a unit rate of 75 was applied";
    } catch (const CheckoutRefused &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), u(cases[1].refusal));
    }
    // Every comparison with NaN is false, so a test for below 0 or above 10 alone would let it
    // through.
    EXPECT_THROW(CheckoutWork::applyManualRate(server(), ws, PM::Cash, std::nan("")), CheckoutRefused);
    EXPECT_EQ(count(QStringLiteral("ftjzmxlsb"), QStringLiteral("zkd = 10 and zkhje = 50")), 1);
}

// Lines merge when table, item text including its suffix, and unit price agree; a return joins the
// sale it takes back. Eight lines go in here and six come out.
TEST_F(CheckoutLines, EqualItemsMergeOnTheirTableAndReturnsAreLoggedOnce)
{
    item({.name = "鱼", .price = "50", .discount = true});
    item({.name = "包厢费用", .dl = "其它", .price = "6"});
    chooseTable(QStringLiteral("A1"), QStringLiteral("XH-A1"));
    chooseTable(QStringLiteral("A2"), QStringLiteral("XH-A2"));
    // The iid is kept because the merged line must go on under that of the first line entered.
    const qint64 first = line(QStringLiteral("A1"), u("鱼"), 2);
    line(QStringLiteral("A1"), u("鱼"), -1, u("(退单)"));
    line(QStringLiteral("A1"), u("鱼"), 1, u("(赠送)"));
    line(QStringLiteral("A1"), u("鱼"), 1);
    line(QStringLiteral("A2"), u("鱼"), 1);
    line(QStringLiteral("A1"), u("包厢费用"), 2);
    line(QStringLiteral("A2"), u("包厢费用"), 3);
    // A price changed between orders keeps its own line.
    const qint64 dear = line(QStringLiteral("A1"), u("鱼"), 1);
    // line() takes the item's price, so the dearer order is made by changing its row. Price and
    // both amounts change together to keep the line consistent.
    Query(server(), QStringLiteral("update ftjzmxlsb set yfhdj = 60, xsje = 60, zkhje = 60 where iid = :i"))
        .bind(QStringLiteral("i"), dear)
        .exec();

    // A first attempt refused by a check logs nothing.
    CheckoutForm f = form(PM::Cash);
    f.discount = QStringLiteral("-5");
    EXPECT_FALSE(refusal(f).isEmpty());
    // Returns are logged as part of a settlement that succeeds. Otherwise the second attempt below
    // would log the same return twice.
    EXPECT_EQ(count(QStringLiteral("tdlsbr")), 0);

    f.discount = QStringLiteral("0");
    // The same form is used again: the refused attempt changed no line, so its total still holds.
    const SettledCheckout r = settle(f);
    struct Expect {
        const char *fjh;
        const char *xmmcbz;
        double sl;
        const char *xsje;
    };
    const Expect rows[] = {
        {"A1", "鱼", 2, "100"},      // 2 − 1 + 1 on the first line
        {"A1", "鱼(赠送)", 1, "0"},
        {"A1", "鱼", 1, "60"},
        {"A2", "鱼", 1, "50"},
        {"A1", "包厢费用", 2, "12"},
        {"A2", "包厢费用", 3, "18"},
    };
    EXPECT_EQ(count(QStringLiteral("ftxhmxb")), 6);
    for (const Expect &e : rows) {
        // The amount is part of the condition because A1 has two plain fish lines, one of 100 and
        // one of 60.
        const QString where = QStringLiteral("fjh = '%1' and xmmcbz = :b and xsje = :x").arg(QLatin1String(e.fjh));
        Query q(server(), QStringLiteral("select sl, iid from ftxhmxb where ") + where);
        q.bind(QStringLiteral("b"), u(e.xmmcbz)).bind(QStringLiteral("x"), m(e.xsje)).exec();
        ASSERT_TRUE(q.next()) << e.fjh << e.xmmcbz << e.xsje;
        EXPECT_DOUBLE_EQ(q.real(QStringLiteral("sl")), e.sl) << e.fjh << e.xmmcbz;
    }
    EXPECT_EQ(count(QStringLiteral("ftxhmxb"), QStringLiteral("iid = %1").arg(first)), 1);
    Query log(server(), QStringLiteral("select fjh, xmmc, yfhdj, sl, je, reallsh, bz, djsj from tdlsbr"));
    log.exec();
    ASSERT_TRUE(log.next());
    EXPECT_EQ(log.text(QStringLiteral("xmmc")), u("鱼(退单)"));
    // The log holds the return as a positive quantity and amount, 1 and 50, although the work line
    // had -1 and -50.
    EXPECT_DOUBLE_EQ(log.real(QStringLiteral("sl")), 1);
    EXPECT_EQ(log.money(QStringLiteral("je")), m("50"));
    // The log names the table's own number, even though a bill of two tables is settled under a
    // new one.
    EXPECT_EQ(log.text(QStringLiteral("reallsh")), QStringLiteral("XH-A1"));
    EXPECT_EQ(log.text(QStringLiteral("bz")), u("客人不要"));
    // The log keeps the time of the order, yesterday, not the day of settlement.
    EXPECT_EQ(log.date(QStringLiteral("djsj")), today.addDays(-1));
    EXPECT_FALSE(log.next());
    // The gross total is unchanged by the merge: 100 + 60 + 50 + 12 + 18.
    EXPECT_EQ(money(QStringLiteral("select xsje from ftxhhzb")), m("240"));
    EXPECT_EQ(r.sum, m("240"));
}

// A bill of several tables can't use either table's number, so it takes a new one and its header
// shows the table chosen first. A third table gathered at another workstation shows that
// settlement keeps to its own.
TEST_F(CheckoutLines, BillOfTwoTablesGetsANewNumberAndFreesBothTables)
{
    item({.name = "鱼", .price = "50"});
    item({.name = "茶", .dl = "吧台", .price = "8"});
    item({.name = "果", .dl = "其它", .price = "5"});
    chooseTable(QStringLiteral("A1"), QStringLiteral("XH-A1"));
    chooseTable(QStringLiteral("A2"), QStringLiteral("XH-A2"));
    chooseTable(QStringLiteral("B1"), QStringLiteral("XH-B1"), QStringLiteral("other-workstation"));
    line(QStringLiteral("A1"), u("鱼"), 1);
    line(QStringLiteral("A2"), u("茶"), 2);
    line(QStringLiteral("A2"), u("果"), 1);
    line(QStringLiteral("B1"), u("鱼"), 1, QString(), QStringLiteral("other-workstation"));

    const SettledCheckout r = settle(form(PM::Cash));
    // The number is XH, the date as yyMMdd, the operator's id 007 from the session and a counter
    // of five digits.
    const QString prefix = QStringLiteral("XH") + QDate::currentDate().toString(QStringLiteral("yyMMdd")) +
                           QStringLiteral("007");
    EXPECT_EQ(r.number, prefix + QStringLiteral("00001"));
    EXPECT_TRUE(r.severalTables);
    // The new number is recorded in zdlshb.
    EXPECT_EQ(count(QStringLiteral("zdlshb"), QStringLiteral("zdlsh = '%1'").arg(r.number)), 1);
    EXPECT_EQ(count(QStringLiteral("ftxhmxb"), QStringLiteral("reallsh = '%1'").arg(r.number)), 3);
    // Stored lines keep the table and number they came from; reallsh alone ties them to the common
    // bill.
    EXPECT_EQ(count(QStringLiteral("ftxhmxb"), QStringLiteral("zdlsh = 'XH-A2' and fjh = 'A2'")), 2);
    Query h(server(), QStringLiteral("select fjh, fjmc, reallsh, btje, cbje, qtje, jzr, djrq, nyf, xsje from ftxhhzb"));
    h.exec();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.text(QStringLiteral("fjh")), QStringLiteral("A1"));
    EXPECT_EQ(h.text(QStringLiteral("fjmc")), u("A1号厅"));
    EXPECT_EQ(h.text(QStringLiteral("reallsh")), r.number);
    // The class sums follow the items' dl: 2 x 8 for the tea, 50 for the fish, whose class is the
    // fixture's default, and 5 for the fruit. They add up to the 71 checked below.
    EXPECT_EQ(h.money(QStringLiteral("btje")), m("16"));
    EXPECT_EQ(h.money(QStringLiteral("cbje")), m("50"));
    EXPECT_EQ(h.money(QStringLiteral("qtje")), m("5"));
    EXPECT_EQ(h.text(QStringLiteral("jzr")), u("收银甲"));
    EXPECT_EQ(h.date(QStringLiteral("djrq")), today); // the lines are dated on the day of settlement
    EXPECT_EQ(h.text(QStringLiteral("nyf")), today.toString(QStringLiteral("yyyyMM")));
    EXPECT_EQ(h.money(QStringLiteral("xsje")), m("71"));
    EXPECT_FALSE(h.next());

    // Three tables were occupied and two are free now, so B1 stays occupied.
    EXPECT_EQ(count(QStringLiteral("ftb"), QStringLiteral("fjzt = '空闲'")), 2);
    EXPECT_EQ(count(QStringLiteral("ftxhmxlsb")), 1); // only the other workstation's table is still open
    // The other workstation's gathering is untouched.
    EXPECT_EQ(count(QStringLiteral("zbjzfjb")), 1);
    EXPECT_EQ(count(QStringLiteral("ftjzmxlsb"), QStringLiteral("workstation = 'other-workstation'")), 1);
    EXPECT_EQ(count(QStringLiteral("ftjzmxlsb")), 1);

    // The next bill of two tables takes the next number.
    chooseTable(QStringLiteral("C1"), QStringLiteral("XH-C1"));
    chooseTable(QStringLiteral("C2"), QStringLiteral("XH-C2"));
    // C2 has no line of its own, yet the bill still takes a new number: the tables chosen decide
    // this, not the tables with charges.
    line(QStringLiteral("C1"), u("鱼"), 1);
    EXPECT_EQ(settle(form(PM::Cash)).number, prefix + QStringLiteral("00002"));
}

// A bill books either one row for its package or rows for its lines, not both. Massage is the only
// item with a commission, so the tea adds no row and one row per bill is expected either way.
TEST_F(CheckoutLines, CommissionsPerLineOrForThePackageOfTheBillsOwnTable)
{
    item({.name = "按摩", .dl = "其它", .price = "88", .commission = "2"});
    item({.name = "茶", .dl = "吧台", .price = "8"});
    // The package belongs to the bill only if both its table and that table's opening match.
    // EarlierOpening is the same table with the number of a previous opening.
    enum class Package { None, ThisTable, OtherTable, EarlierOpening };
    struct Case {
        Package package;
        bool booked; // the package row instead of the per-line row
    };
    const Case cases[] = {{Package::None, false},
                          {Package::ThisTable, true},
                          {Package::None, false},
                          // Applied at another table still open: that table's bill books it.
                          {Package::OtherTable, false},
                          {Package::EarlierOpening, false}};
    int n = 0;
    for (const Case &c : cases) {
        const QString fjh = QStringLiteral("G%1").arg(n++);
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("按摩"), 3);
        line(fjh, u("茶"), 1);
        CheckoutForm f = form(PM::Cash);
        if (c.package != Package::None) {
            f.package.applied = true;
            f.package.name = u("双人套餐");
            f.package.count = 2;
            f.package.commission = m("5");
            f.package.listValue = m("188");
            // Each refused case differs in one field alone: OtherTable has a foreign table with
            // the bill's number, EarlierOpening the right table with an old number. A check of
            // just one field would fail one of them.
            f.package.fjh = c.package == Package::OtherTable ? QStringLiteral("Z9") : fjh;
            f.package.zdlsh = c.package == Package::EarlierOpening ? QStringLiteral("XH-old") : QStringLiteral("XH-") + fjh;
        }
        settle(f);
        const QString where = QStringLiteral("zdlsh = 'XH-%1'").arg(fjh);
        EXPECT_EQ(count(QStringLiteral("ygtcb"), where), 1) << n;
        // The package gives 2 x 5 = 10, the lines give 3 x 2 = 6.
        EXPECT_EQ(money(QStringLiteral("select sum(ztcje) from ygtcb where ") + where), m(c.booked ? "10" : "6")) << n;
        Query q(server(), QStringLiteral("select ygxm, xmmc, sl, dwtcje, xmdj, rq from ygtcb where ") + where);
        q.exec();
        ASSERT_TRUE(q.next());
        // The name is the waiter that chooseTable put on the table and line() copied from it.
        EXPECT_EQ(q.text(QStringLiteral("ygxm")), u("小王"));
        EXPECT_EQ(q.text(QStringLiteral("xmmc")), c.booked ? u("双人套餐") : u("按摩")) << n;
        EXPECT_DOUBLE_EQ(q.real(QStringLiteral("sl")), c.booked ? 2 : 3);
        EXPECT_EQ(q.money(QStringLiteral("dwtcje")), c.booked ? m("5") : m("2"));
        EXPECT_EQ(q.money(QStringLiteral("xmdj")), c.booked ? m("188") : m("88"));
        EXPECT_EQ(q.date(QStringLiteral("rq")), today);
    }
    // Of the five bills, just the one with its own package booked it.
    EXPECT_EQ(count(QStringLiteral("ygtcb"), QStringLiteral("xmmc = '%1'").arg(u("双人套餐"))), 1);
}

// The package sits on the second table, while the header shows the first, so matching against the
// header's table alone would miss it.
TEST_F(CheckoutLines, APackageOnOneOfTwoTablesIsBookedOnTheirBill)
{
    item({.name = "按摩", .dl = "其它", .price = "88", .commission = "2"});
    chooseTable(QStringLiteral("H1"), QStringLiteral("XH-H1"));
    chooseTable(QStringLiteral("H2"), QStringLiteral("XH-H2"));
    line(QStringLiteral("H1"), u("按摩"), 1);
    line(QStringLiteral("H2"), u("按摩"), 1);
    CheckoutForm f = form(PM::Cash);
    f.package.applied = true;
    f.package.name = u("双人套餐");
    f.package.commission = m("5");
    f.package.fjh = QStringLiteral("H2");
    f.package.zdlsh = QStringLiteral("XH-H2");
    const QString bill = settle(f).number;
    // One row in all: the package replaces the per-line commission of H1 as well, not just that of
    // its own table.
    EXPECT_EQ(count(QStringLiteral("ygtcb")), 1);
    // The row is booked under the number of the common bill, not under XH-H2.
    EXPECT_EQ(text(QStringLiteral("select xmmc from ygtcb where zdlsh = '%1'").arg(bill)), u("双人套餐"));
}

// The package's commission follows its lines: a change of table or a merge
// moves them, and the bill that holds them books it, as the table it was
// applied on would have.
TEST_F(CheckoutLines, APackagesCommissionIsBookedWhereverItsLinesWent)
{
    // The package pays a commission of 5 and has a single item of 94. That 94 must come out as the
    // list value of the booked row.
    Query(server(), QStringLiteral("insert into tcmlb(pyjsmtc, tcmc, zrs, tcje) values('SR', :t, 2, 5)"))
        .bind(QStringLiteral("t"), u("双人套餐"))
        .exec();
    Query(server(), QStringLiteral("insert into tcszb(tcmc, xmmc, pyjsm, dw, dl, xl, sl, yfhdj) "
                                   "values(:t, :m, 'TN', '次', '其它', '其它小类', 1, 94)"))
        .bind(QStringLiteral("t"), u("双人套餐"))
        .bind(QStringLiteral("m"), u("推拿"))
        .exec();
    // chooseTable isn't used here because it also marks the table as chosen and adds an open line.
    // In this test the package supplies the lines, and choosing comes after the move. A free table
    // gets no number.
    auto table = [&](const QString &fjh, const QString &fjzt) {
        Query(server(), QStringLiteral("insert into ftb(fjh, fjmc, fjzt, zdlsh, sgdh, xhrs, fwy) "
                                       "values(:fjh, :fjmc, :fjzt, :zdlsh, '', 2, '小王')"))
            .bind(QStringLiteral("fjh"), fjh)
            .bind(QStringLiteral("fjmc"), fjh + QStringLiteral("号厅"))
            .bind(QStringLiteral("fjzt"), fjzt)
            .bind(QStringLiteral("zdlsh"), fjzt == u("占用") ? QStringLiteral("XH-") + fjh : QString())
            .exec();
    };
    const QDateTime now = QDateTime::currentDateTime();
    enum class Move { None, Change, Merge };
    int n = 0;
    for (const Move move : {Move::None, Move::Change, Move::Merge}) {
        const QString from = QStringLiteral("K%1").arg(n), to = QStringLiteral("L%1").arg(n);
        ++n;
        table(from, u("占用"));
        // A change of table needs a free target, a merge an occupied one.
        table(to, move == Move::Change ? u("空闲") : u("占用"));
        PackageHandOver p;
        // These calls return something that tests false when they succeed. p is filled now, while
        // the lines are on the first table, and goes into the form unchanged after the move, so
        // the settlement has to find out for itself where the lines went.
        ASSERT_FALSE(LineChanges::applyPackage(server(), from, u("双人套餐"), QStringLiteral("2"), true,
                                               {u("点单员"), now}, &p));
        if (move == Move::Change) ASSERT_FALSE(TableMoves::change(server(), from, to));
        if (move == Move::Merge) ASSERT_FALSE(TableMoves::merge(server(), from, to));
        // The table chosen is the one that holds the lines after the move.
        ASSERT_FALSE(FrontCashier::choose(server(), ws, move == Move::None ? from : to, {now, u("收银甲"), 45}));
        CheckoutForm f = form(PM::Cash);
        f.package = p;
        // The rows are looked up by the number the settlement returns, so the test needn't assume
        // which table's number the bill took.
        const QString bill = settle(f).number;
        const QString where = QStringLiteral("zdlsh = '%1'").arg(bill);
        EXPECT_EQ(count(QStringLiteral("ygtcb"), where), 1) << n;
        EXPECT_EQ(text(QStringLiteral("select xmmc from ygtcb where ") + where), u("双人套餐")) << n;
        // Applied for a count of 2 at a commission of 5 each.
        EXPECT_EQ(money(QStringLiteral("select ztcje from ygtcb where ") + where), m("10")) << n;
        EXPECT_EQ(money(QStringLiteral("select xmdj from ygtcb where ") + where), m("94")) << n;
    }
}

// The rounds share one stock, so each expectation builds on the one before. Cola sells 3 and takes
// back 1, a fall of 2; sprite only takes back 2, a rise of 2.
TEST_F(CheckoutLines, StockFallsByTheNetQuantityOnlyWhenTheCheckoutDeductsIt)
{
    item({.name = "可乐", .dl = "吧台", .price = "5", .stock = true});
    item({.name = "雪碧", .dl = "吧台", .price = "5", .stock = true});
    item({.name = "茶", .dl = "吧台", .price = "8"});
    struct Case {
        const char *deduct;
        double cola, sprite; // stock afterwards
    };
    // The middle round repeats 98 and 102 because deduction is switched off. The third moves on by
    // one round's worth, so the skipped round isn't made up for later.
    const Case cases[] = {{"是", 98, 102}, {"否", 98, 102}, {"是", 96, 104}};
    int n = 0;
    for (const Case &c : cases) {
        Session::current().DeductStockAtCheckout = u(c.deduct);
        const QString fjh = QStringLiteral("S%1").arg(n++);
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("可乐"), 3);
        line(fjh, u("可乐"), -1, u("(退单)"));
        line(fjh, u("雪碧"), -2, u("(退单)"));
        // Tea has no stock row, so the settlement must also cope with an item it doesn't track.
        line(fjh, u("茶"), 1);
        settle(form(PM::Cash));
        EXPECT_DOUBLE_EQ(real(QStringLiteral("select Kcsl from cpkcb where Xmmc = '可乐'")), c.cola) << n;
        EXPECT_DOUBLE_EQ(real(QStringLiteral("select Kcsl from cpkcb where Xmmc = '雪碧'")), c.sprite) << n;
    }
}

// A table's returns give back what it was charged, never more: a table whose
// lines add up below zero (its sold line deleted after the return) would pay
// out and raise the stock. Another table's sales do not make up for it.
TEST_F(CheckoutLines, NoTableIsSettledBelowZero)
{
    item({.name = "艾灸", .dl = "其它", .price = "27.77", .stock = true});
    item({.name = "按摩", .dl = "其它", .price = "100"});
    struct Line {
        const char *item;
        double sl;
    };
    struct Case {
        QList<Line> first, second; // the lines of the bill's tables; no second table when empty
        bool settles;
    };
    // The first table stands at -2 x 27.77 = -55.54. Adding the second table's 100 makes the whole
    // bill 44.46, and it is still refused because each table is checked by itself. The last case
    // adds up to exactly 0, which is allowed.
    const Case cases[] = {
        {{{"艾灸", -2}}, {}, false},
        {{{"艾灸", -2}}, {{"按摩", 1}}, false},
        {{{"艾灸", 2}, {"艾灸", -2}}, {}, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString first = QStringLiteral("N%1").arg(n++);
        const QString second = first + QStringLiteral("b");
        chooseTable(first, QStringLiteral("XH-") + first);
        for (const Line &l : c.first) line(first, u(l.item), l.sl, l.sl < 0 ? u("(退单)") : QString());
        if (!c.second.isEmpty()) chooseTable(second, QStringLiteral("XH-") + second);
        for (const Line &l : c.second) line(second, u(l.item), l.sl);
        const qint64 bills = count(QStringLiteral("ftxhhzb"));
        // The message must name the first table, the one below zero, also when the bill has two.
        EXPECT_EQ(refusal(form(PM::Cash)), c.settles ? QString() : u("餐台%1号厅的消费金额小于零，不能结帐！").arg(first)) << n;
        EXPECT_EQ(count(QStringLiteral("ftxhhzb")), bills + (c.settles ? 1 : 0)) << n;
        // Stock stays at 100 in every case: refused bills don't touch it, and the settled one
        // sells 2 and takes back 2.
        EXPECT_DOUBLE_EQ(real(QStringLiteral("select Kcsl from cpkcb where Xmmc = '艾灸'")), 100) << n;
        if (!c.settles) {
            EXPECT_EQ(count(QStringLiteral("tdlsbr")), 0) << n;
            EXPECT_EQ(count(QStringLiteral("ftb"), QStringLiteral("fjzt = '占用' and fjh = '%1'").arg(first)), 1) << n;
            // A refused bill stays gathered at this workstation, and the next form would include
            // its lines and tables. It is cleared by hand before the next case.
            Query(server(), QStringLiteral("delete from ftjzmxlsb")).exec();
            Query(server(), QStringLiteral("delete from zbjzfjb")).exec();
        }
    }
}

// A settlement's writes go out together between its reads: a bill of two
// tables of many lines, some merged, waits for the server far less often
// than it sends a statement, once the session has its statements.
TEST_F(CheckoutLines, ASettlementsWritesGoOutTogetherBetweenItsReads)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "round trips are the network server's";
    item({.name = "鱼", .price = "50", .discount = true, .points = true});
    item({.name = "可乐", .dl = "吧台", .price = "5", .stock = true, .commission = "1"});
    int waits = 0, statements = 0;
    // The first round lets the session prepare its statements. Both counters are overwritten in
    // the second, so that is the round judged below.
    for (int round = 0; round < 2; ++round) {
        const QString a = QStringLiteral("A%1").arg(round), b = QStringLiteral("B%1").arg(round);
        chooseTable(a, QStringLiteral("XH-") + a);
        chooseTable(b, QStringLiteral("XH-") + b);
        // Eight equal lines per table give the merge work to do, while points, stock and
        // commission on the items bring in more kinds of writes.
        for (int i = 0; i < 8; ++i) line(a, u("鱼"), 2);
        for (int i = 0; i < 8; ++i) line(b, u("可乐"), 1);
        CheckoutForm f = form(PM::Cash);
        // Set up after form() has run its own queries, right before the settlement it is to
        // measure.
        RoundTrips trips(server());
        ASSERT_EQ(refusal(f), QString());
        waits = trips.roundTrips();
        statements = trips.statements();
    }
    // The lower bound keeps the comparison meaningful: with 30 statements at most 15 waits are
    // allowed, whereas a handful of statements would prove little.
    EXPECT_GE(statements, 30);
    EXPECT_LE(waits * 2, statements) << statements << " statements, " << waits << " waits";
    EXPECT_EQ(count(QStringLiteral("ftxhhzb")), 2);
    EXPECT_EQ(count(QStringLiteral("ftjzmxlsb")), 0);
}

// Two tables are needed for the failure: only then does the bill take a new number, and that
// number is already used by another header. Stock, commission, points, a return and a member's
// rate are all present, so each kind of write would show if it were left behind.
TEST_F(CheckoutLines, AFailureInsideTheSettlementStoresNothing)
{
    item({.name = "鱼", .price = "50", .discount = true, .points = true});
    item({.name = "可乐", .dl = "吧台", .price = "5", .stock = true, .commission = "1"});
    memberType(u("金卡"), 8, 10);
    card(QStringLiteral("S1"), u("金卡"), "500");
    chooseTable(QStringLiteral("A1"), QStringLiteral("XH-A1"));
    chooseTable(QStringLiteral("A2"), QStringLiteral("XH-A2"));
    line(QStringLiteral("A1"), u("鱼"), 2);
    line(QStringLiteral("A1"), u("鱼"), -1, u("(退单)"));
    line(QStringLiteral("A2"), u("可乐"), 2);
    // Another workstation stored a bill under the number this one is about to take.
    const QString taken = QStringLiteral("XH") + QDate::currentDate().toString(QStringLiteral("yyMMdd")) +
                          QStringLiteral("00700001");
    // The row takes the first number of the day for operator 007 without an entry in zdlshb, so
    // the settlement will still arrive at it.
    Query(server(), QStringLiteral("insert into ftxhhzb(reallsh) values(:n)")).bind(QStringLiteral("n"), taken).exec();

    CheckoutForm f = form(PM::StoredValueCard);
    f.card = QStringLiteral("S1");
    f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
    EXPECT_EQ(refusal(f), u("消费失败，请核对一下数据后，再重新消费"));
    // The one header is the row inserted above.
    EXPECT_EQ(count(QStringLiteral("ftxhhzb")), 1);
    for (const char *t : {"ftxhmxb", "tdlsbr", "ygtcb", "xfjfhzb", "xhpzhhz", "zdlshb"})
        EXPECT_EQ(count(QString::fromLatin1(t)), 0) << t;
    // All three lines are back as entered: not merged, at rate 10 instead of the card's 8, and
    // without a payment method or card.
    EXPECT_EQ(count(QStringLiteral("ftjzmxlsb"), QStringLiteral("zkd = 10 and jzfs is null and khkh is null")), 3);
    EXPECT_EQ(count(QStringLiteral("ftb"), QStringLiteral("fjzt = '占用'")), 2);
    EXPECT_EQ(count(QStringLiteral("ftxhmxlsb")), 2);
    EXPECT_EQ(count(QStringLiteral("zbjzfjb")), 2);
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = 'S1'")), m("500"));
    EXPECT_DOUBLE_EQ(real(QStringLiteral("select kdhzjf from fkb where khkh = 'S1'")), 0);
    // Cola is the only item with stock, so the table has a single row and needs no condition.
    EXPECT_DOUBLE_EQ(real(QStringLiteral("select Kcsl from cpkcb")), 100);
}


// A card looked up under the card method and then left for another method
// leaves no discount on the lines: they, their class sums and the header
// charge the total.
TEST_F(CheckoutLines, HeaderOfCashLikeMethodsChargesTheHandedOverTotal)
{
    item({.name = "鱼", .price = "50", .discount = true});
    memberType(u("金卡"), 8, 0);
    card(QStringLiteral("S1"), u("金卡"), "1000");
    struct Case {
        int method;
        const char *discount;
        const char *charged;
        const char *zjje;
    };
    // The same field means two things. With cash, 5 is given off and the header charges 45. With a
    // voucher, 20 is a part payment, so the header still charges 50 and shows 20 in zjje.
    const Case cases[] = {{PM::Cash, "5", "45", "0"}, {PM::CashAndVoucher, "20", "50", "20"}};
    int n = 0;
    for (const Case &c : cases) {
        const QString fjh = QStringLiteral("H%1").arg(n++);
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("鱼"), 1);
        // The look-up works out 50 at rate 8, which is 40. form() sums xsje afterwards and so
        // hands over 50 all the same.
        const CheckoutWork::CardLookup looked = CheckoutWork::lookUpCard(server(), ws, QStringLiteral("S1"), PM::StoredValueCard);
        EXPECT_EQ(looked.discountedTotal, m("40"));
        CheckoutForm f = form(c.method);
        f.discount = QString::fromLatin1(c.discount);
        settle(f);
        const QString where = QStringLiteral(" where reallsh = 'XH-%1'").arg(fjh);
        EXPECT_EQ(money(QStringLiteral("select zkhje from ftxhmxb") + where), m("50")) << n;
        EXPECT_DOUBLE_EQ(real(QStringLiteral("select zkd from ftxhmxb") + where), 10) << n;
        EXPECT_EQ(money(QStringLiteral("select zkhje from ftxhhzb") + where), m(c.charged)) << n;
        EXPECT_EQ(money(QStringLiteral("select zjje from ftxhhzb") + where), m(c.zjje)) << n;
        // The class sum must match the undiscounted line too, not the 40 seen during the look-up.
        EXPECT_EQ(money(QStringLiteral("select cbje from ftxhhzb") + where), m("50")) << n;
    }
}


TEST_F(CheckoutLines, ATableWithoutLinesIsSettledUnderItsOwnNumber)
{
    // No work line is written, so the form's sum runs over no rows. The table must still be
    // closed, with a header of 0 and its own number, as it is the only one on the bill.
    chooseTable(QStringLiteral("E1"), QStringLiteral("XH-E1"));
    const SettledCheckout r = settle(form(PM::Cash));
    EXPECT_EQ(r.number, QStringLiteral("XH-E1"));
    EXPECT_EQ(count(QStringLiteral("ftxhhzb"), QStringLiteral("reallsh = 'XH-E1' and xsje = 0")), 1);
    EXPECT_EQ(count(QStringLiteral("ftb"), QStringLiteral("fjzt = '空闲'")), 1);
}

}
