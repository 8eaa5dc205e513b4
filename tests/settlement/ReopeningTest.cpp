/*
 * Settles bills in the test database, reopens them and checks that what the settlement changed is
 * undone: tables, lines, header, stock, card balance, points and the log of returns. A reopening
 * moves the bill's lines from ftxhmxb back to ftxhmxlsb and occupies its tables under the bill's
 * number. To settle such a bill again, its tables must first be chosen again, which is why the
 * tests with several rounds call chooseAgain() between reopen() and settle(). The fixture supplies
 * the database, the workstation and the helpers that make cards, items and lines.
 */
#include "SettledBillFixture.h"

#include "core/db/Query.h"
#include "core/report/RowSource.h"
#include "settlement/PaymentMethod.h"
#include "settlement/Reopening.h"
#include "frontdesk/FrontCashier.h"
#include "support/Literals.h"

using db::Query;
namespace PM = PaymentMethod;

namespace {

// The trailing underscore keeps the fixture's name apart from Reopening, whose functions the tests
// call.
class Reopening_ : public SettledBillTest {
protected:
    // The cashier chooses a reopened table again.
    void chooseAgain(const QString &fjh)
    {
        const FrontCashier::Moment now{QDateTime::currentDateTime(), QStringLiteral("收银甲"), 0};
        ASSERT_FALSE(FrontCashier::choose(server(), ws, fjh, now)) << fjh.toStdString();
    }

    // Gives the text of a refusal, or an empty string when the bill was reopened, so a test can
    // compare either outcome in one line. Only CheckoutRefused is caught; another exception leaves
    // the helper and fails the test.
    QString reopen(const QString &bill)
    {
        try {
            Reopening::reopen(server(), bill, CheckoutContext::current());
        } catch (const CheckoutRefused &r) {
            return r.message();
        }
        return QString();
    }
};

TEST_F(Reopening_, ASettledBillBecomesOpenTablesAgain)
{
    const QString bill = settled(QStringLiteral("T1"));
    const QString where = QStringLiteral("reallsh = '") + bill + u'\'';
    // These three checks fix the state before the reopening. Without them the later ones could
    // pass on a bill that had never touched the stock, ygtcb or the table.
    ASSERT_EQ(real(u("select Kcsl from cpkcb where Xmmc = '鱼'")), 99.0);
    ASSERT_EQ(count("ygtcb", "zdlsh = '" + bill + "'"), 1);
    ASSERT_EQ(text("select fjzt from ftb where fjh = 'T1'"), u("空闲"));
    // A return logged by the checkout and merged away stays logged: settling
    // the bill again does not log it a second time.
    Query(server(), QStringLiteral("insert into tdlsbr(fjh, reallsh) values('T1', :n)")).bind(QStringLiteral("n"), bill).exec();

    // The bill has to be shown before it is reopened; afterwards show() finds nothing, as the end
    // of the test checks.
    const std::optional<Reopening::Shown> shown = Reopening::show(server(), bill);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->table, QStringLiteral("T1"));
    EXPECT_EQ(shown->received, m("80"));
    EXPECT_EQ(shown->method, u("现金结帐"));

    EXPECT_EQ(reopen(bill), QString());
    EXPECT_EQ(text("select fjzt from ftb where fjh = 'T1'"), u("占用"));
    // The table takes the bill's number as its zdlsh, which is how a second settlement comes to
    // the same number again.
    EXPECT_EQ(text("select zdlsh from ftb where fjh = 'T1'"), bill);
    EXPECT_EQ(text("select fwy from ftb where fjh = 'T1'"), u("小王"));
    // Rate 10 means no discount, so the two lines return with zkhje equal to the full xsje.
    EXPECT_EQ(count("ftxhmxlsb", where + " and zkd = 10 and zkhje = xsje"), 2);
    EXPECT_EQ(count("ftxhmxb", where), 0);
    EXPECT_EQ(count("ftxhhzb", where), 0);
    EXPECT_EQ(count("ygtcb", "zdlsh = '" + bill + "'"), 0);
    // The settled bill had taken one 鱼, 100 to 99, and the reopening puts that one back.
    EXPECT_EQ(real(u("select Kcsl from cpkcb where Xmmc = '鱼'")), 100.0);
    EXPECT_EQ(real(u("select Kcsl from cpkcb where Xmmc = '啤酒'")), 100.0);
    EXPECT_EQ(count("yhczrz", "sbsj like '%" + bill + "%'"), 1);
    EXPECT_EQ(count("tdlsbr", where), 1);
    EXPECT_FALSE(Reopening::show(server(), bill));
    // A second reopening is refused, because the header it would work from has gone; stock and
    // tables cannot be given back twice.
    EXPECT_EQ(reopen(bill), u("没有找到您需要的数据！"));

}

// Points are taken back on the strength of the bill's row in xfjfhzb. Where the test deletes that
// row first, the money still goes back but the 3 points stay on the card.
TEST_F(Reopening_, CardMoneyAndPointsGoBackToTheCard)
{
    struct Case {
        int method;
        const char *discount;
        bool pointsRow;
        const char *balance; // after the reopening
        double points;
    };
    // Settled from 1000 at rate 8: 70 charged, 3 points.
    const Case cases[] = {
        {PM::StoredValueCard, "0", true, "1000", 0},
        {PM::StoredValueCard, "0", false, "1000", 3},
        {PM::OtherCard, "0", true, "1000", 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString cardNo = QStringLiteral("K%1").arg(n);
        const QString fjh = QStringLiteral("T%1").arg(n++);
        card(cardNo, u("金卡"), "1000", c.method == PM::OtherCard);
        const QString bill = settled(fjh, c.method, cardNo);
        const QString cardWhere = QStringLiteral("khkh = '") + cardNo + u'\'';
        // Both kinds of card earn the 3 points, so a result of 0 after the reopening shows that
        // they were really taken off.
        ASSERT_EQ(real("select kdhzjf from fkb where " + cardWhere), 3.0);
        if (!c.pointsRow) Query(server(), QStringLiteral("delete from xfjfhzb where reallsh = :n")).bind(QStringLiteral("n"), bill).exec();
        EXPECT_EQ(reopen(bill), QString());
        EXPECT_EQ(money("select ye from fkb where " + cardWhere), m(c.balance)) << fjh.toStdString();
        EXPECT_EQ(real("select kdhzjf from fkb where " + cardWhere), c.points);
        EXPECT_EQ(count("xhpzhhz", "xhpzh = '" + bill + "'"), 0);
        EXPECT_EQ(count("xfjfhzb", "reallsh = '" + bill + "'"), 0);
    }
}

// Round after round of settling and reopening, the card holds exactly what
// it held before, to the ten-thousandth: the checkout rounds the debit to the
// cent, and the reopening gives back that debit, not the unrounded sum.
TEST_F(Reopening_, TheCardGetsBackExactlyWhatTheBillsOwnRowTook)
{
    // The two prices fall on either side of the cent once discounted: one leaves a fraction to
    // drop, the other rounds away to nothing and must still settle and reopen.
    item({.name = "推拿", .dl = "其它", .price = "99.99", .discount = true, .points = true});
    item({.name = "小料", .dl = "其它", .price = "0.004", .discount = true, .points = true});
    memberType(u("银卡"), 8.5, 10);
    struct Case {
        const char *item;
        int method;
        const char *charged; // 99.99 at 8.5 is 84.9915; 0.004 at 8.5 is 0.0034
        // For 小料 this is 0 and not 0.00034, because the points follow the rounded line and not
        // 0.0034.
        double points;       // a tenth of the line as charged
    };
    const Case cases[] = {
        {"推拿", PM::StoredValueCard, "84.99", 8.499},
        {"小料", PM::StoredValueCard, "0", 0},
        {"推拿", PM::OtherCard, "84.99", 8.499},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString cardNo = QStringLiteral("P%1").arg(n);
        const QString fjh = QStringLiteral("P%1").arg(n++);
        const bool stored = c.method == PM::StoredValueCard;
        card(cardNo, u("银卡"), "1000", !stored);
        const QString cardWhere = QStringLiteral("khkh = '") + cardNo + u'\'';
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        // The line is entered once, before the rounds. Each reopening brings it back, so a second
        // entry would double the bill.
        line(fjh, u(c.item), 1);
        // Several rounds let a small error add up: giving back 84.9915 for a debit of 84.99 would
        // leave 1000.0015 after the first round and 1000.0045 after the third.
        for (int round = 0; round < 3; ++round) {
            if (round > 0) chooseAgain(fjh);
            CheckoutForm f = form(c.method);
            f.card = cardNo;
            // The card is looked up within the loop, so the form carries it as it stands at this
            // settlement.
            f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
            f.password = QStringLiteral("123");
            const QString bill = settle(f).number;
            // The stored-value card goes from 1000 to 915.01. The other card keeps its 1000,
            // though the row in xhpzhhz records 84.99 for both.
            EXPECT_EQ(money("select ye from fkb where " + cardWhere), stored ? m("1000") - m(c.charged) : m("1000"))
                << fjh.toStdString() << round;
            EXPECT_EQ(money("select yhhje from xhpzhhz where xhpzh = '" + bill + "'"), m(c.charged));
            EXPECT_DOUBLE_EQ(real("select kdhzjf from fkb where " + cardWhere), c.points);
            EXPECT_EQ(reopen(bill), QString());
            // Compared as text, so that digits left behind past the cent would show.
            EXPECT_EQ(money("select ye from fkb where " + cardWhere).toPlainString(), QStringLiteral("1000"))
                << fjh.toStdString() << round;
            EXPECT_EQ(real("select kdhzjf from fkb where " + cardWhere), 0.0);
        }
    }
}

// The balance goes back from what the repayment charged, not from the first settlement, which was
// in cash and touched no card: 99.99 at rate 8.5 takes 84.99, leaving 915.01, and the reopening
// restores 1000.
TEST_F(Reopening_, ADebtRepaidByCardGivesBackWhatTheRepaymentTook)
{
    item({.name = "推拿", .dl = "其它", .price = "99.99", .discount = true});
    memberType(u("银卡"), 8.5, 10);
    card(QStringLiteral("K1"), u("银卡"), "1000");
    chooseTable(QStringLiteral("T1"), QStringLiteral("XH-T1"));
    line(QStringLiteral("T1"), u("推拿"), 1);
    const QString bill = settle(form(PM::Cash)).number;
    // A cash bill is turned into a debt by rewriting the method in its header, which makes it open
    // to a repayment.
    Query(server(), QStringLiteral("update ftxhhzb set jzfs = :m where reallsh = :n"))
        .bind(QStringLiteral("m"), u("欠款结帐"))
        .bind(QStringLiteral("n"), bill)
        .exec();
    RepaymentForm f = repayment(RepaymentKind::Debt, bill, PM::StoredValueCard);
    f.card = QStringLiteral("K1");
    f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
    ASSERT_EQ(repay(f), QString());
    ASSERT_EQ(money("select ye from fkb where khkh = 'K1'"), m("915.01"));
    EXPECT_EQ(reopen(bill), QString());
    EXPECT_EQ(money("select ye from fkb where khkh = 'K1'").toPlainString(), QStringLiteral("1000"));
}

// The returns log holds each return once whatever the bill goes through: a
// return merged into its item stays logged across a reopening; one that stands
// as its own line comes back with the bill and is logged by its next settlement.
TEST_F(Reopening_, ReturnsStayLoggedOnceThroughReopeningsAndSettlements)
{
    struct Case {
        QStringList tables;
    };
    // One bill of a single table and one bill that joins two, so the log is also checked for each
    // table of a joined bill.
    const Case cases[] = {{{QStringLiteral("R1")}}, {{QStringLiteral("R2"), QStringLiteral("R3")}}};
    for (const Case &c : cases) {
        for (const QString &fjh : c.tables) {
            chooseTable(fjh, QStringLiteral("XH-") + fjh);
            // 2 ordered and 1 returned merge into a single line of 1, so after the settlement this
            // return exists only in the log.
            line(fjh, u("鱼"), 2);
            line(fjh, u("鱼"), -1, u("(退单)"));
            // Returned at a price the item no longer has: no line to merge into.
            const qint64 beer = line(fjh, u("啤酒"), -1, u("(退单)"));
            Query(server(), QStringLiteral("update ftjzmxlsb set yfhdj = 12, xsje = -12, zkhje = -12 where iid = :i"))
                .bind(QStringLiteral("i"), beer)
                .exec();
        }
        const QString where = QStringLiteral("fjh in ('") + c.tables.join(QStringLiteral("','")) + QStringLiteral("')");
        // Reads the log by table and not by bill number, so entries written under another number
        // would be seen too. The log holds the returned quantity as a positive 1, though the line
        // itself has -1.
        const auto logged = [&] {
            Query q(server(), QStringLiteral("select xmmc, sl, fjh from tdlsbr where ") + where);
            q.exec();
            QStringList r;
            while (q.next())
                r << q.text(QStringLiteral("fjh")) + u' ' + q.text(QStringLiteral("xmmc")) + u' ' +
                         QString::number(q.real(QStringLiteral("sl")));
            r.sort();
            return r;
        };
        QStringList once;
        for (const QString &fjh : c.tables) once << fjh + u(" 啤酒(退单) 1") << fjh + u(" 鱼(退单) 1");
        once.sort();
        for (int round = 0; round < 3; ++round) {
            // The first round settles the tables chosen above; later rounds start from reopened
            // tables, which have to be chosen again.
            if (round > 0)
                for (const QString &fjh : c.tables) chooseAgain(fjh);
            const QString bill = settle(form(PM::Cash)).number;
            EXPECT_EQ(logged(), once) << c.tables.join(u',').toStdString() << round;
            EXPECT_EQ(reopen(bill), QString());
            // After a reopening only the 鱼 entry remains. The 啤酒 return is an open line again and
            // its entry is gone, so the next settlement can log it without making two.
            QStringList merged;
            // No sorting is needed here: there is one entry a table, and the tables are listed in
            // ascending order.
            for (const QString &fjh : c.tables) merged << fjh + u(" 鱼(退单) 1");
            EXPECT_EQ(logged(), merged) << round;
        }
    }
}

// At rate 8 the bill comes to 70, and 5 given off by hand leaves 65, so the card falls to 935.
// Giving back 70 would leave 1005; the reopening must return the 65 really taken.
TEST_F(Reopening_, AManualDiscountIsNotGivenBackToTheCard)
{
    card(QStringLiteral("K1"), u("金卡"), "1000");
    chooseTable(QStringLiteral("T1"), QStringLiteral("XH-T1"));
    line(QStringLiteral("T1"), u("鱼"), 1);
    line(QStringLiteral("T1"), u("啤酒"), 3);
    CheckoutForm f = form(PM::StoredValueCard);
    f.card = QStringLiteral("K1");
    f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
    f.password = QStringLiteral("123");
    f.discount = QStringLiteral("5");
    const QString bill = settle(f).number;
    ASSERT_EQ(money("select ye from fkb where khkh = 'K1'"), m("935"));
    EXPECT_EQ(Reopening::show(server(), bill)->received, m("65"));
    EXPECT_EQ(reopen(bill), QString());
    EXPECT_EQ(money("select ye from fkb where khkh = 'K1'"), m("1000"));
}

// The discount on the unit price goes back with the amount and the rate:
// settled again at the same manual rate, the price is discounted once.
TEST_F(Reopening_, AReopenedBillsUnitPricesAreDiscountedOnceWhenSettledAgain)
{
    chooseTable(QStringLiteral("T1"), QStringLiteral("XH-T1"));
    line(QStringLiteral("T1"), u("鱼"), 1);
    line(QStringLiteral("T1"), u("啤酒"), 3);
    // Both settlements go through this one form, so a difference between them can come only from
    // the lines the reopening left.
    const auto atNine = [&] {
        CheckoutForm f = form(PM::Cash);
        f.manualDiscount = true;
        f.manualRate = QStringLiteral("9");
        return settle(f).number;
    };
    // The table name is a parameter because the same column is read from the settled lines in
    // ftxhmxb and from the open ones in ftxhmxlsb.
    const auto unitPrice = [&](const char *table, const QString &bill, const char *item) {
        return money(QStringLiteral("select zkdj from ") + QLatin1String(table) + QStringLiteral(" where reallsh = '") +
                     bill + QStringLiteral("' and xmmc = '") + u(item) + u'\'');
    };
    const QString bill = atNine();
    // 鱼 goes from 50 to 45 at rate 9, while 啤酒 takes no discount and stays at 10. Had the
    // reopening left 45 in place, the second settlement would make it 40.5.
    ASSERT_EQ(unitPrice("ftxhmxb", bill, "鱼"), m("45"));
    EXPECT_EQ(reopen(bill), QString());
    EXPECT_EQ(unitPrice("ftxhmxlsb", bill, "鱼"), m("50"));
    EXPECT_EQ(unitPrice("ftxhmxlsb", bill, "啤酒"), m("10"));
    chooseAgain(QStringLiteral("T1"));
    // The number is the same as before, so the queries below, still made with bill, read the rows
    // of the second settlement.
    EXPECT_EQ(atNine(), bill);
    EXPECT_EQ(unitPrice("ftxhmxb", bill, "鱼"), m("45"));
    EXPECT_EQ(unitPrice("ftxhmxb", bill, "啤酒"), m("10"));
    // 45 for 鱼 and 3 × 10 for 啤酒.
    EXPECT_EQ(money("select zkhje from ftxhhzb where reallsh = '" + bill + "'"), m("75"));
}

// A reopening is all or nothing across the tables of a bill: with T2 reserved, T1 stays free too
// and both lines stay settled.
TEST_F(Reopening_, ATableInUseOrReservedStopsTheReopening)
{
    chooseTable(QStringLiteral("T1"), QStringLiteral("XH-T1"));
    chooseTable(QStringLiteral("T2"), QStringLiteral("XH-T2"));
    line(QStringLiteral("T1"), u("鱼"), 1);
    line(QStringLiteral("T2"), u("啤酒"), 3);
    // Both tables were chosen before this, so one settlement puts them on one bill.
    const QString bill = settle(form(PM::Cash)).number;
    const QString where = QStringLiteral("reallsh = '") + bill + u'\'';
    Query(server(), QStringLiteral("update ftb set fjzt = '预订' where fjh = 'T2'")).exec();
    EXPECT_EQ(reopen(bill), u("此结帐单中的餐台号：T2 已经在消费或预订了，请结帐后再进行此操作！"));
    EXPECT_EQ(text("select fjzt from ftb where fjh = 'T1'"), u("空闲"));
    EXPECT_EQ(count("ftxhmxb", where), 2);
    EXPECT_EQ(count("ftxhmxlsb", where), 0);

    // Both free: each table is occupied again with its own lines.
    Query(server(), QStringLiteral("update ftb set fjzt = '空闲' where fjh = 'T2'")).exec();
    EXPECT_EQ(reopen(bill), QString());
    for (const char *fjh : {"T1", "T2"}) {
        const QString t = QString::fromLatin1(fjh);
        EXPECT_EQ(text("select fjzt from ftb where fjh = '" + t + "'"), u("占用"));
        EXPECT_EQ(text("select zdlsh from ftb where fjh = '" + t + "'"), bill);
        EXPECT_EQ(count("ftxhmxlsb", where + " and fjh = '" + t + "'"), 1);
    }
}

// What counts is the switch in the context given to the reopening. The settlement had taken one 鱼,
// and with deductStock off the stock stays at 99 instead of going back to 100.
TEST_F(Reopening_, WithoutStockDeductionNoStockChanges)
{
    const QString bill = settled(QStringLiteral("T1"));
    CheckoutContext ctx = CheckoutContext::current();
    ctx.deductStock = false;
    // Called directly, because the helper reopen() passes the current context and not the changed
    // one. A refusal would throw and fail the test.
    Reopening::reopen(server(), bill, ctx);
    EXPECT_EQ(real(u("select Kcsl from cpkcb where Xmmc = '鱼'")), 99.0);
}

// The last day counts as part of the range, and an invalid QDate sets no limit on its side.
// Starting tomorrow finds nothing, so the first day does limit the list.
TEST_F(Reopening_, ThePickerListsTheLinesOfTheDays)
{
    settled(QStringLiteral("T1"));
    EXPECT_EQ(Reopening::settledLines(server(), today.addDays(-3), today).rowCount(), 2);
    EXPECT_EQ(Reopening::settledLines(server(), QDate(), QDate()).rowCount(), 2);
    EXPECT_EQ(Reopening::settledLines(server(), today.addDays(1), QDate()).rowCount(), 0);
}

}
