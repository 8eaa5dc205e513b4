/*
 * Settles restaurant bills against a database and reads the stored rows back to see what was
 * charged and to which card. A test puts dishes on a table, fills a CheckoutForm and hands it to
 * refusal(), whose empty answer means the bill was stored, or to settle(). An open bill lives in
 * the working tables ftjzmxlsb and zbjzfjb. Storing it empties them and fills ftxhhzb and ftxhmxb,
 * while a refusal leaves the lines behind, so a loop has to delete them before its next case. Card
 * methods also write a row to xhpzhhz, and a stored-value card is debited in fkb.
 */
#include "CheckoutFixture.h"

#include "core/Session.h"
#include "core/db/Query.h"
#include "core/report/RowSource.h"
#include "members/CardQueries.h"
#include "settlement/BusinessQuery.h"
#include "settlement/PaymentMethod.h"
#include "support/Literals.h"

using db::Query;
namespace PM = PaymentMethod;

namespace {

const QString Failure = u("消费失败，请核对一下数据后，再重新消费");

// The two dishes keep discount and points apart: the fish takes a member's or unit's rate but
// earns no points, the beer earns points but stays at full price. A wrong flag therefore shows up
// in one figure without being hidden by the other.
class Checkout_ : public CheckoutTest {
protected:
    void SetUp() override
    {
        CheckoutTest::SetUp();
        item({.name = "鱼", .dl = "厨部", .price = "50", .discount = true});
        item({.name = "啤酒", .dl = "吧台", .price = "10", .points = true});
        // Rates count in tenths, so 8 charges 80 per cent and 10 means no discount: the fish at 50
        // becomes 40. The last number is points per 100 spent, so 30 of beer earns 3.
        memberType(u("金卡"), 8, 10);
        // At the unit's rate of 9 the usual bill comes to 45 + 30 = 75, which sets it apart from
        // the 70 of a gold card.
        creditUnit(QStringLiteral("D01"), u("东方公司"), 9);
    }
    // A table with a fish and three beers: 80 in all, 70 at rate 8.
    void bill(const QString &fjh)
    {
        // The bill number is the table number behind "XH-". Tests build the same string to find
        // the stored rows by reallsh, so the prefix must not change here alone.
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("鱼"), 1);
        line(fjh, u("啤酒"), 3);
    }
};

TEST_F(Checkout_, EveryMethodIsHandledByItsPosition)
{
    card(QStringLiteral("S1"), u("金卡"), "1000");
    card(QStringLiteral("C1"), u("金卡"), "10", true);
    // The defaults describe a method that changes nothing: 80 due at rate 10, no card, nothing
    // given off. A row in the table below names just what departs from that.
    struct Case {
        int method;
        const char *card = "";
        const char *unit = "";
        const char *discount = "0";
        const char *refusal = "";
        const char *zkhje = "80";
        double zkd = 10;
        const char *khkh = "";
        const char *zjje = "0";
        const char *sgsryhje = "0";
    };
    // The same discount box ends in different columns. With cash, 5 lowers the amount due to 75
    // and is kept in sgsryhje; with cash and voucher, 20 is the voucher part, so zkhje stays 80
    // and zjje holds the 20. For a credit account the unit's code in front of the blank is what
    // reaches khkh.
    const Case cases[] = {
        {.method = -1, .refusal = "请先选择结帐方式！"},
        {.method = PM::FirstGap, .refusal = "请先选择结帐方式！"},
        {.method = PM::SecondGap, .refusal = "请先选择结帐方式！"},
        {.method = PM::Cash, .discount = "5", .zkhje = "75", .sgsryhje = "5"},
        {.method = PM::UnionPayCard},
        {.method = PM::ToGuestRoom},
        {.method = PM::Hospitality},
        {.method = PM::CreditCard},
        {.method = PM::Cheque},
        {.method = PM::Voucher},
        {.method = PM::StoredValueCard, .card = "S1", .zkhje = "70", .zkd = 8, .khkh = "S1"},
        {.method = PM::OtherCard, .card = "C1", .zkhje = "70", .zkd = 8, .khkh = "C1"},
        {.method = PM::CashAndVoucher, .discount = "20", .zkhje = "80", .zjje = "20"},
        {.method = PM::CreditAccount, .unit = "D01 东方公司", .zkhje = "75", .khkh = "D01"},
        {.method = PM::CreditAccount, .refusal = "数据操作失败，请核对一下数据，再进行操作！"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // n moves on here, so the number printed by a failing check is one above the table's:
        // table T0 reports as 1.
        const QString fjh = QStringLiteral("T%1").arg(n++);
        bill(fjh);
        CheckoutForm f = form(c.method);
        f.card = QString::fromLatin1(c.card);
        // The look-up travels in the form beside the typed number and has to be taken again
        // whenever f.card changes.
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        f.creditUnit = u(c.unit);
        f.discount = QString::fromLatin1(c.discount);
        const QString why = PM::text(c.method);
        EXPECT_EQ(refusal(f), u(c.refusal)) << n;
        if (*c.refusal) {
            // A refusal keeps both working lines. Tables chosen together are settled as one bill,
            // so lines left here would join the next case's and spoil its total of 80.
            EXPECT_EQ(count(QStringLiteral("ftjzmxlsb")), 2) << n;
            Query(server(), QStringLiteral("delete from ftjzmxlsb")).exec();
            Query(server(), QStringLiteral("delete from zbjzfjb")).exec();
            continue;
        }
        Query h(server(), QStringLiteral("select * from ftxhhzb where reallsh = :n"));
        h.bind(QStringLiteral("n"), QStringLiteral("XH-") + fjh).exec();
        ASSERT_TRUE(h.next()) << n;
        EXPECT_EQ(h.text(QStringLiteral("jzfs")), why) << n;
        // xsje is the gross and stays at 80 whatever the method; the discount shows in zkhje and
        // zkd.
        EXPECT_EQ(h.money(QStringLiteral("xsje")), m("80")) << n;
        EXPECT_EQ(h.money(QStringLiteral("zkhje")), m(c.zkhje)) << n;
        EXPECT_DOUBLE_EQ(h.real(QStringLiteral("zkd")), c.zkd) << n;
        EXPECT_EQ(h.text(QStringLiteral("khkh")), QString::fromLatin1(c.khkh)) << n;
        EXPECT_EQ(h.money(QStringLiteral("zjje")), m(c.zjje)) << n;
        EXPECT_EQ(h.money(QStringLiteral("sgsryhje")), m(c.sgsryhje)) << n;
        EXPECT_EQ(h.text(QStringLiteral("fjh")), fjh) << n;
        // The method's name is written on both detail lines as well as on the header, so the two
        // tables have to agree.
        EXPECT_EQ(count(QStringLiteral("ftxhmxb"), QStringLiteral("reallsh = 'XH-%1' and jzfs = '%2'").arg(fjh, why)), 2) << n;
        // Storing the bill also frees the table and clears its working rows. Were one of these
        // left out, the table would look occupied or its dishes would be billed again.
        EXPECT_EQ(count(QStringLiteral("ftb"), QStringLiteral("fjh = '%1' and fjzt = '空闲'").arg(fjh)), 1) << n;
        EXPECT_EQ(count(QStringLiteral("ftjzmxlsb")), 0) << n;
        EXPECT_EQ(count(QStringLiteral("zbjzfjb")), 0) << n;
        EXPECT_EQ(count(QStringLiteral("ftxhmxlsb"), QStringLiteral("fjh = '%1'").arg(fjh)), 0) << n;
        EXPECT_EQ(count(QStringLiteral("xhpzhhz"), QStringLiteral("xhpzh = 'XH-%1'").arg(fjh)), PM::isCard(c.method) ? 1 : 0)
            << n;
    }
    // The stored-value card paid 70 of its 1000; the count card paid nothing from its visits.
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = 'S1'")), m("930"));
    // The count card's bill came to 70, yet its 10 is untouched: this ye is not money to be
    // debited.
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = 'C1'")), m("10"));
    // The order puts C1 before S1, and the two next() calls below depend on it.
    Query l(server(), QStringLiteral("select khkh, yye, xye, yhhje, xhje, kzk, kbz, sfcsk, djh, xhzt, sfzh from xhpzhhz "
                                     "order by khkh"));
    l.exec();
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.text(QStringLiteral("khkh")), QStringLiteral("C1"));
    // A count card gets its row too, with zero both before and after instead of its ye of 10.
    EXPECT_EQ(l.money(QStringLiteral("yye")), Money());
    EXPECT_EQ(l.money(QStringLiteral("xye")), Money());
    EXPECT_EQ(l.text(QStringLiteral("sfcsk")), u("是"));
    ASSERT_TRUE(l.next());
    // Before, after and taken must add up: 1000 − 70 = 930. xhje keeps the 80 from before the
    // member's discount.
    EXPECT_EQ(l.money(QStringLiteral("yye")), m("1000"));
    EXPECT_EQ(l.money(QStringLiteral("xye")), m("930"));
    EXPECT_EQ(l.money(QStringLiteral("yhhje")), m("70"));
    EXPECT_EQ(l.money(QStringLiteral("xhje")), m("80"));
    EXPECT_DOUBLE_EQ(l.real(QStringLiteral("kzk")), 8);
    EXPECT_EQ(l.text(QStringLiteral("xhzt")), u("正常消费"));
    EXPECT_EQ(l.text(QStringLiteral("sfzh")), QStringLiteral("  "));
    EXPECT_EQ(l.text(QStringLiteral("djh")).left(3), QStringLiteral("SG-"));
}

TEST_F(Checkout_, CardChecksStopTheSettlementBeforeAnythingIsStored)
{
    // The last argument makes this member type ask for a password; the gold type of the fixture
    // does not.
    memberType(u("银卡"), 9, 0, true);
    card(QStringLiteral("P1"), u("银卡"), "500", false, QStringLiteral("246"));
    card(QStringLiteral("L1"), u("金卡"), "500");
    // A row in gsb with the flag Y is what marks a card as reported lost; the card's own row stays
    // as it was.
    Query(server(), QStringLiteral("insert into gsb(khkh, gsflag) values('L1', 'Y')")).exec();
    card(QStringLiteral("N1"), u("金卡"), "500", false, QStringLiteral("999"));
    card(QStringLiteral("C1"), u("金卡"), "5", true);
    struct Case {
        int method;
        const char *card;
        const char *password;
        const char *refusal;
    };
    // The refused cases must stay ahead of the accepted ones. The loop expects ftxhhzb to be empty
    // as a whole, so one stored bill earlier in the list would fail each refusal after it.
    const Case cases[] = {
        {PM::StoredValueCard, "P1", "135", "卡号或密码不对！"},
        {PM::StoredValueCard, "X9", "", "卡号不存在,不能消费！"},
        {PM::StoredValueCard, "L1", "", "此卡已挂失，不能消费！"},
        {PM::StoredValueCard, "C1", "", "此卡不是储值卡！"},
        {PM::OtherCard, "N1", "", "此卡不是非储值卡！"},
        {PM::StoredValueCard, "P1", "246", ""},
        // A member type without a password ignores the password box.
        {PM::StoredValueCard, "N1", "wrong", ""},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString fjh = QStringLiteral("K%1").arg(n++);
        bill(fjh);
        CheckoutForm f = form(c.method);
        f.card = QString::fromLatin1(c.card);
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        f.password = QString::fromLatin1(c.password);
        EXPECT_EQ(refusal(f), u(c.refusal)) << n;
        if (!*c.refusal) continue;
        EXPECT_EQ(count(QStringLiteral("ftxhhzb")), 0) << n;
        // Rate 10 and no method on both lines show that the refusal came before the member's rate
        // was applied to them.
        EXPECT_EQ(count(QStringLiteral("ftjzmxlsb"), QStringLiteral("zkd = 10 and jzfs is null")), 2) << n;
        EXPECT_EQ(count(QStringLiteral("ftb"), QStringLiteral("fjzt = '占用'")), 1) << n;
        Query(server(), QStringLiteral("delete from ftjzmxlsb")).exec();
        Query(server(), QStringLiteral("delete from zbjzfjb")).exec();
        // The table is freed by hand because a refusal leaves it occupied, and the check above
        // expects exactly one such table in the next round.
        Query(server(), QStringLiteral("update ftb set fjzt = '空闲'")).exec();
    }
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = 'P1'")), m("425")); // 45 + 30 at rate 9
    // N1 has a password of its own, but its gold type asks for none, so "wrong" went through and
    // 500 − 70 = 430 is left.
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = 'N1'")), m("430"));
}


// The balance is tested against what the card is debited, the amount due to
// the fen less what is given off: a card holding exactly that pays.
TEST_F(Checkout_, StoredValueBalanceIsTestedAgainstTheDebitAndNeverGoesBelowZero)
{
    // The banquet takes no member discount, so the gold rate of 8 leaves its price whole and the
    // figures below are the debit itself. The price of 1 is replaced in each case.
    item({.name = "宴席", .dl = "厨部", .price = "1"});
    struct Case {
        const char *balance;
        const char *price; // of one banquet, the bill's only line
        const char *discount;
        const char *left;  // balance afterwards; empty: refused
    };
    // In the refused row the raw price of 99.996 lies below the balance of 99.999, but it is the
    // rounded 100.00 that is compared. The last row shows that an empty card may pay a bill of
    // nothing.
    const Case cases[] = {
        {"100", "100", "0", "0"},
        {"100", "100.004", "0", "0"},       // 100.00 taken
        {"100", "100.004", "0.01", "0.01"}, // 100.00 − 0.01 taken, 0.01 left
        {"100", "99.996", "0", "0"},        // 100.00 taken
        {"99.999", "99.996", "0", ""},      // 100.00 would overdraw
        {"0", "0", "0", "0"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString fjh = QStringLiteral("B%1").arg(n);
        const QString cardNo = QStringLiteral("V%1").arg(n++);
        card(cardNo, u("金卡"), c.balance);
        // The price has to be changed before line() enters the banquet, so that the bill is made
        // at this case's figure.
        Query(server(), QStringLiteral("update sfxmb set yhhdj = :p where xmmc = :n"))
            .bind(QStringLiteral("p"), m(c.price))
            .bind(QStringLiteral("n"), u("宴席"))
            .exec();
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("宴席"), 1);
        CheckoutForm f = form(PM::StoredValueCard);
        f.card = cardNo;
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        f.discount = QString::fromLatin1(c.discount);
        const QString r = refusal(f);
        const QString balance = QStringLiteral("select ye from fkb where khkh = '%1'").arg(cardNo);
        // Only an empty string stands for a refusal; "0" is a real outcome, a card emptied to the
        // last fen.
        if (!*c.left) {
            EXPECT_EQ(r, u("会员余额不足,请先充值！")) << n;
            EXPECT_EQ(money(balance), m(c.balance)) << n;
            Query(server(), QStringLiteral("delete from ftjzmxlsb")).exec();
            Query(server(), QStringLiteral("delete from zbjzfjb")).exec();
            continue;
        }
        EXPECT_EQ(r, QString()) << n;
        EXPECT_EQ(money(balance), m(c.left)) << n;
        // The row in xhpzhhz must carry the same balance as the card itself, also when the debit
        // was rounded.
        EXPECT_EQ(money(QStringLiteral("select xye from xhpzhhz where khkh = '%1'").arg(cardNo)), m(c.left)) << n;
    }
}

TEST_F(Checkout_, PointsFollowTheDiscountedAmountsOfEarningItems)
{
    card(QStringLiteral("S1"), u("金卡"), "1000");
    // This dish is both discounted and earning, so its points must come from 20 × 0.8 = 16 and not
    // from the list price.
    item({.name = "果盘", .dl = "其它", .price = "20", .discount = true, .points = true});
    struct Case {
        double fruit; // quantity of the discountable, point-earning item
        double beer;  // quantity of the undiscounted, point-earning item
        double points;
        bool settles = true;
    };
    // The third row grosses 20 − 20 = 0 and is settled, although its earning amount is 16 − 20 =
    // −4. The fourth gives 32 × 10 / 100 = 3.2.
    const Case cases[] = {
        {1, 3, 4.6},        // (16 + 30) × 10 / 100
        {-1, 0, 0, false},  // a table below zero is not settled: nothing is given back
        {1, -2, 0},         // 16 − 20 below zero: no row
        {2, 0, 3.2},
    };
    double total = 0;
    int n = 0;
    for (const Case &c : cases) {
        const QString fjh = QStringLiteral("P%1").arg(n++);
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        // A returned dish is a line of negative quantity carrying the mark 退单; a quantity of zero
        // enters no line at all.
        if (c.fruit) line(fjh, u("果盘"), c.fruit, c.fruit < 0 ? u("(退单)") : QString());
        if (c.beer) line(fjh, u("啤酒"), c.beer, c.beer < 0 ? u("(退单)") : QString());
        CheckoutForm f = form(PM::StoredValueCard);
        f.card = QStringLiteral("S1");
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        ASSERT_EQ(refusal(f).isEmpty(), c.settles) << n;
        // There is no continue here: the refused table goes on through the checks below, which
        // prove that it left neither a points row nor a change on the card.
        if (!c.settles) {
            Query(server(), QStringLiteral("delete from ftjzmxlsb")).exec();
            Query(server(), QStringLiteral("delete from zbjzfjb")).exec();
        }
        const qint64 rows = count(QStringLiteral("xfjfhzb"), QStringLiteral("reallsh = 'XH-%1'").arg(fjh));
        EXPECT_EQ(rows, c.points > 0 ? 1 : 0) << n;
        if (rows) {
            EXPECT_NEAR(real(QStringLiteral("select bcjf from xfjfhzb where reallsh = 'XH-%1'").arg(fjh)), c.points, 1e-9);
            EXPECT_EQ(text(QStringLiteral("select khkh from xfjfhzb where reallsh = 'XH-%1'").arg(fjh)), QStringLiteral("S1"));
        }
        total += c.points;
        // The card's points run on over the bills: 4.6, then twice unchanged, then 7.8.
        EXPECT_NEAR(real(QStringLiteral("select kdhzjf from fkb where khkh = 'S1'")), total, 1e-9) << n;
    }
}


// A card-paid bill is found by the business query under its card kind and
// the settling operator's branch, and its points by the points-earned query.
TEST_F(Checkout_, CardBillsShowInTheBusinessAndPointsQueries)
{
    card(QStringLiteral("S1"), u("金卡"), "1000");
    card(QStringLiteral("C1"), u("金卡"), "10", true);
    // The branch is shared session state read when a bill is settled, so it must be set before
    // settle() and changed between the two bills.
    Session::current().OperatorBranch = u("东城店");
    bill(QStringLiteral("A1"));
    CheckoutForm f = form(PM::StoredValueCard);
    f.card = QStringLiteral("S1");
    f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
    settle(f);
    Session::current().OperatorBranch = u("所有");
    bill(QStringLiteral("A2"));
    f = form(PM::OtherCard);
    f.card = QStringLiteral("C1");
    f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
    settle(f);

    struct Case {
        BusinessQuery::CardKind kind;
        const char *branch;
        QStringList bills;
    };
    // As a filter 所有 matches bills of both branches, while the bill settled by an operator of 所有
    // is found under the code 01.
    const Case cases[] = {
        {BusinessQuery::CardKind::All, "所有", {QStringLiteral("XH-A1"), QStringLiteral("XH-A2")}},
        {BusinessQuery::CardKind::StoredValue, "所有", {QStringLiteral("XH-A1")}},
        {BusinessQuery::CardKind::CountCard, "所有", {QStringLiteral("XH-A2")}},
        {BusinessQuery::CardKind::All, "东城店", {QStringLiteral("XH-A1")}},
        // Operators of every branch write the configured branch code.
        {BusinessQuery::CardKind::All, "01", {QStringLiteral("XH-A2")}},
    };
    const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
    for (const Case &c : cases) {
        BusinessQuery::Filter q;
        // Both ends of the range are included, so one day as start and end finds that day's bills.
        q.from = q.to = day;
        q.kind = c.kind;
        q.branch = u(c.branch);
        const BusinessQuery::Result r = BusinessQuery::query(server(), q);
        QStringList found;
        for (int i = 0; i < r.rows->rowCount(); ++i) found << r.rows->value(i, QStringLiteral("xhpzh")).toString();
        // The lists are compared with their order, so XH-A1 has to come ahead of XH-A2.
        EXPECT_EQ(found, c.bills) << int(c.kind) << c.branch;
    }
    EXPECT_EQ(BusinessQuery::details(server(), QStringLiteral("XH-A1"))->rowCount(), 2);

    const CardQueries::PointsList points = CardQueries::pointsEarned(server(), today, today, QString());
    // The count card's bill earns points as well, although nothing was debited from it.
    ASSERT_EQ(points.rows.size(), 2);
    EXPECT_EQ(points.rows.at(0).value(QStringLiteral("reallsh")), QStringLiteral("XH-A1"));
    EXPECT_EQ(points.rows.at(0).value(QStringLiteral("khmc")), u("会员S1"));
    EXPECT_DOUBLE_EQ(points.total, 6); // 30 of beer at 10 per 100, twice
}

}
