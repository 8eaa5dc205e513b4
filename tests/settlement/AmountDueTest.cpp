/*
 * Checks that the amount due is one and the same figure wherever it appears: charged, stored on
 * header and lines, taken from a card, printed, repaid and given back on reopening. Prices, rates
 * and quantities are chosen so that the plain product has a part of a fen, and each test runs a
 * table of cases through checkout or repayment and reads the rows back. Amounts typed by the
 * cashier are treated the other way: past the fen they are refused, not rounded, and a refusal
 * must leave nothing stored.
 */
#include "SettledBillFixture.h"

#include "core/db/Query.h"
#include "core/report/RowSource.h"
#include "settlement/BillPrint.h"
#include "settlement/CheckoutWork.h"
#include "settlement/PaymentMethod.h"
#include "settlement/Reopening.h"
#include "support/Literals.h"
#include "support/ShownFigure.h"

#include <optional>

using db::Query;
namespace PM = PaymentMethod;

namespace {

using AmountDue = SettledBillTest;

// A rate of 9 on 139.99 comes to 125.991: every method charges, stores,
// prints and is repaid or reopened at 125.99, as the card methods always were.
TEST_F(AmountDue, EveryMethodChargesToTheFen)
{
    item({.name = "套餐", .price = "139.99", .discount = true});
    // The rate of 9 is set up on the member type and again on the credit unit, so the card and
    // credit cases reach the same 125.99 by different ways.
    memberType(u("九折卡"), 9, 0);
    card(QStringLiteral("S9"), u("九折卡"), "1000");
    card(QStringLiteral("C9"), u("九折卡"), "0", true);
    creditUnit(QStringLiteral("D09"), u("九折公司"), 9);
    const struct {
        int method;
        const char *discount = "0";
        const char *charged;      // the header's zkhje, the card's debit
        const char *printedTotal; // 总计 on the print
        const char *printedAfter = "";
    } cases[] = {
        {.method = PM::Cash, .charged = "125.99", .printedTotal = "125.99"},
        {.method = PM::Cash, .discount = "0.99", .charged = "125", .printedTotal = "125.99", .printedAfter = "125"},
        {.method = PM::CreditAccount, .charged = "125.99", .printedTotal = "125.99"},
        {.method = PM::StoredValueCard, .charged = "125.99", .printedTotal = "125.99"},
        {.method = PM::OtherCard, .charged = "125.99", .printedTotal = "125.99"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString fjh = QStringLiteral("T%1").arg(n++);
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("套餐"), 1);
        CheckoutForm f = form(c.method);
        f.discount = QString::fromLatin1(c.discount);
        f.password = QStringLiteral("123");
        // Cash has neither card nor unit to bring a rate, so the 9 is given by hand.
        if (c.method == PM::Cash) {
            f.manualDiscount = true;
            f.manualRate = QStringLiteral("9");
        }
        if (c.method == PM::CreditAccount) f.creditUnit = u("D09 九折公司");
        if (c.method == PM::StoredValueCard) {
            f.card = QStringLiteral("S9");
            f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        }
        if (c.method == PM::OtherCard) {
            f.card = QStringLiteral("C9");
            f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        }
        const SettledCheckout bill = settle(f);
        const QString where = QStringLiteral("reallsh = '") + bill.number + u'\'';
        EXPECT_EQ(money("select zkhje from ftxhhzb where " + where), m(c.charged)) << n;
        EXPECT_EQ(bill.charged, m(c.charged)) << n;
        const BillLabels l = BillPrint::labels(bill, BillPrint::company(server()), 0);
        EXPECT_EQ(l.totalAmount, shownFigure(c.printedTotal)) << n;
        EXPECT_EQ(l.afterAmount, shownFigure(c.printedAfter)) << n;
        // The card row and the amount shown for reopening are read back separately, since each
        // could keep the unrounded 125.991 while the header is right.
        if (PM::isCard(c.method)) {
            EXPECT_EQ(money("select yhhje from xhpzhhz where xhpzh = '" + bill.number + "'"), m(c.charged)) << n;
            EXPECT_EQ(Reopening::show(server(), bill.number)->received, m(c.charged)) << n;
        }
    }
    // One case in the table pays from S9: 1000 less 125.99 is 874.01. A debit of 125.991 would
    // leave 874.009.
    EXPECT_EQ(money("select ye from fkb where khkh = 'S9'"), m("874.01"));

    // The credit bill repaid as the list shows it; an older one stored with a
    // part of a fen is repaid to the fen as well.
    const QString credit = text("select reallsh from ftxhhzb where jzfs = '" + u("签单") + "'");
    const QString old = owed(RepaymentKind::CreditAccount, QStringLiteral("OLD"), today);
    // Puts in a charge with a part of a fen by hand, which the checkout itself no longer stores.
    // Repaying it with a total of 125.99 must be accepted and must leave 125.99 on the header.
    Query(server(), QStringLiteral("update ftxhhzb set zkhje = 125.991 where reallsh = :n")).bind(QStringLiteral("n"), old).exec();
    for (const QString &bill : {credit, old}) {
        RepaymentForm r = repayment(RepaymentKind::CreditAccount, bill, PM::Cash);
        r.total = QStringLiteral("125.99");
        EXPECT_EQ(repay(r), QString()) << bill.toStdString();
        EXPECT_EQ(money("select zkhje from ftxhhzb where reallsh = '" + bill + "'"), m("125.99")) << bill.toStdString();
    }
    // The stored-value bill gives back what it took.
    Reopening::reopen(server(), text("select reallsh from ftxhhzb where khkh = 'S9'"), CheckoutContext::current());
    EXPECT_EQ(money("select ye from fkb where khkh = 'S9'"), m("1000"));
}


// What a bill stores as charged is to the fen and its parts add up to it:
// 1.5 × 33.33 is 49.995 and 139.99 at 9 is 125.991. The lines after
// discount, their unit prices after discount and the class sums go to the
// fen, what rounding leaves over on the largest line, and all of them add up
// to the header's zkhje; the gross amounts stay as quantity × price gives them.
TEST_F(AmountDue, EveryStoredPartIsToTheFenAndAddsUpToTheCharge)
{
    item({.name = "茶", .dl = "吧台", .price = "33.33", .discount = true});
    item({.name = "套餐", .dl = "其它", .price = "139.99", .discount = true});
    memberType(u("九折卡"), 9, 0);
    card(QStringLiteral("S9"), u("九折卡"), "1000");
    creditUnit(QStringLiteral("D09"), u("九折公司"), 9);
    // Ties go to the even fen here: 49.995 becomes 50.00, but 189.985 becomes 189.98. That is why
    // the rounded lines can add up to a fen more than the charge, and why the larger line has to
    // give it back.
    const struct {
        int method;
        bool manual = false;
        const char *tea, *set;         // the lines' zkhje
        const char *teaUnit, *setUnit; // their zkdj
        const char *charged;           // the header's zkhje
    } cases[] = {
        // 50 + 139.99 is 189.99, the whole 189.985 is 189.98: the set gives a fen back.
        {.method = PM::Cash, .tea = "50", .set = "139.98", .teaUnit = "33.33", .setUnit = "139.99", .charged = "189.98"},
        {.method = PM::CashAndVoucher, .tea = "50", .set = "139.98", .teaUnit = "33.33", .setUnit = "139.99",
         .charged = "189.98"},
        // 44.9955 + 125.991 is 170.9865.
        {.method = PM::Cash, .manual = true, .tea = "45", .set = "125.99", .teaUnit = "30", .setUnit = "125.99",
         .charged = "170.99"},
        {.method = PM::CreditAccount, .tea = "45", .set = "125.99", .teaUnit = "30", .setUnit = "125.99",
         .charged = "170.99"},
        {.method = PM::StoredValueCard, .tea = "45", .set = "125.99", .teaUnit = "33.33", .setUnit = "139.99",
         .charged = "170.99"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString fjh = QStringLiteral("F%1").arg(n++);
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("茶"), 1.5);
        line(fjh, u("套餐"), 1);
        CheckoutForm f = form(c.method);
        // The form shows the gross total unrounded, 49.995 + 139.99; rounding belongs to the
        // charge.
        EXPECT_EQ(f.total, QStringLiteral("189.985"));
        f.password = QStringLiteral("123");
        // The rate is filled in for all cases but counts only with the flag set: the first cash
        // case has the same 9 on its form and is still charged the full 189.98.
        f.manualDiscount = c.manual;
        f.manualRate = QStringLiteral("9");
        if (c.method == PM::CreditAccount) f.creditUnit = u("D09 九折公司");
        if (c.method == PM::StoredValueCard) {
            f.card = QStringLiteral("S9");
            f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        }
        const QString number = settle(f).number;
        // Begins with a blank because it is appended straight to the selects below.
        const QString bill = QStringLiteral(" where reallsh = '") + number + u'\'';
        // The %1 is left open for the column, so one text serves for the amount after discount,
        // the unit price after discount and the gross amount.
        const QString teaLine = "select %1 from ftxhmxb" + bill + " and xmmc = '" + u("茶") + "'";
        const QString setLine = "select %1 from ftxhmxb" + bill + " and xmmc = '" + u("套餐") + "'";
        EXPECT_EQ(money(teaLine.arg(QStringLiteral("zkhje"))), m(c.tea)) << n;
        EXPECT_EQ(money(setLine.arg(QStringLiteral("zkhje"))), m(c.set)) << n;
        EXPECT_EQ(money(teaLine.arg(QStringLiteral("zkdj"))), m(c.teaUnit)) << n;
        EXPECT_EQ(money(setLine.arg(QStringLiteral("zkdj"))), m(c.setUnit)) << n;
        EXPECT_EQ(money(teaLine.arg(QStringLiteral("xsje"))), m("49.995")) << n;
        EXPECT_EQ(money("select xsje from ftxhhzb" + bill), m("189.985")) << n;
        const Money charged = money("select zkhje from ftxhhzb" + bill);
        EXPECT_EQ(charged, m(c.charged)) << n;
        // Compared with the charge read from the header, not with a rounded sum: the lines must
        // add up exactly.
        EXPECT_EQ(money("select sum(zkhje) from ftxhmxb" + bill), charged) << n;
        // The tea belongs to the bar class and the set to the other one, so these two sums must
        // make up the whole charge. An amount is to the fen when rounding it to two places does
        // not change it.
        const Money bar = money("select btje from ftxhhzb" + bill), other = money("select qtje from ftxhhzb" + bill);
        EXPECT_EQ(bar, RoundToDecimals(bar, 2)) << n;
        EXPECT_EQ(other, RoundToDecimals(other, 2)) << n;
        EXPECT_EQ(bar + other, charged) << n;
        if (c.method == PM::CreditAccount) {
            // The list of credit bills must show the same class sum as the header, 125.99 for the
            // set. The single credit case leaves one row for this unit.
            const report::RecordRows listed = Repayment::creditBills(server(), QStringLiteral("D09"));
            ASSERT_EQ(listed.rowCount(), 1);
            EXPECT_EQ(Money::fromDbText(listed.value(0, QStringLiteral("qtje")).toString()), m("125.99"));
        }
        if (c.method == PM::StoredValueCard)
            EXPECT_EQ(money("select ye from fkb where khkh = 'S9'"), m("1000") - charged);
    }

    // A debt repaid by the card at its rate stores its lines to the fen as well.
    const QString owed = text("select reallsh from ftxhhzb where jzfs = '" + u("现金结帐") + "' and zkd = 10 order by iid");
    Query(server(), QStringLiteral("update ftxhhzb set jzfs = :m where reallsh = :n"))
        .bind(QStringLiteral("m"), u("欠款结帐"))
        .bind(QStringLiteral("n"), owed)
        .exec();
    // The bill was stored at 189.98 with lines of 50 and 139.98. Paying by card at 9 has to work
    // the lines out again, to 45 and 125.99, and the header with them. S9 still holds 829.01,
    // enough for the 170.99.
    RepaymentForm r = repayment(RepaymentKind::Debt, owed, PM::StoredValueCard);
    r.card = QStringLiteral("S9");
    r.cardLookedUp = CardHistory::ofNumber(server(), r.card);
    EXPECT_EQ(repay(r), QString());
    const QString bill = QStringLiteral(" where reallsh = '") + owed + u'\'';
    EXPECT_EQ(money("select zkhje from ftxhhzb" + bill), m("170.99"));
    EXPECT_EQ(money("select zkhje from ftxhmxb" + bill + " and xmmc = '" + u("茶") + "'"), m("45"));
    EXPECT_EQ(money("select zkhje from ftxhmxb" + bill + " and xmmc = '" + u("套餐") + "'"), m("125.99"));
}


// An amount off is money given at the till: typed past the fen it is refused,
// naming the box, by the checkout and by both repayment roads, and nothing is
// stored; to the fen it is taken as typed, and the change box agrees.
TEST_F(AmountDue, AnAmountOffPastTheFenIsRefusedByEveryRoad)
{
    card(QStringLiteral("S8"), u("金卡"), "1000");
    enum class Road { Checkout, Repayment };
    // The bill is 80, or 70 with the gold card at 8, so 0.5 off leaves 79.5 or 69.5. A voucher is
    // a way of paying and not a discount: its case still charges 80, and its refusal names the
    // voucher box.
    const struct {
        Road road;
        int method;
        const char *refusal;
        const char *charged; // with 0.5 off
    } cases[] = {
        {Road::Checkout, PM::Cash, "优惠金额最多两位小数！", "79.5"},
        {Road::Checkout, PM::StoredValueCard, "优惠金额最多两位小数！", "69.5"},
        {Road::Checkout, PM::CashAndVoucher, "赠卷金额最多两位小数！", "80"},
        {Road::Repayment, PM::Cash, "优惠金额最多两位小数！", "79.5"},
        {Road::Repayment, PM::StoredValueCard, "优惠金额最多两位小数！", "69.5"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString fjh = QStringLiteral("T%1").arg(n++);
        const bool card = c.method == PM::StoredValueCard;
        QString bill;
        if (c.road == Road::Repayment) bill = owed(RepaymentKind::Debt, fjh, today);
        else {
            chooseTable(fjh, QStringLiteral("XH-") + fjh);
            line(fjh, u("鱼"), 1);
            line(fjh, u("啤酒"), 3);
        }
        // Tries the same bill again with another amount off, by whichever road the case takes.
        // Returns the refusal, or an empty string once the bill has gone through.
        const auto attempt = [&](const char *discount) {
            if (c.road == Road::Repayment) {
                RepaymentForm f = repayment(RepaymentKind::Debt, bill, c.method, discount);
                if (card) {
                    f.card = QStringLiteral("S8");
                    f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
                }
                return repay(f);
            }
            CheckoutForm f = form(c.method);
            f.discount = QString::fromLatin1(discount);
            f.password = QStringLiteral("123");
            if (card) {
                f.card = QStringLiteral("S8");
                f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
            }
            return refusal(f);
        };
        // Rounding would make these amounts acceptable, 1.999 becoming 2 and 0.0049 nothing at
        // all, so they show that the typed figure is refused before any rounding.
        for (const char *typed : {"0.005", "0.0049", "1.999", "10.005"}) {
            EXPECT_EQ(attempt(typed), u(c.refusal)) << n << ' ' << typed;
            EXPECT_EQ(money("select ye from fkb where khkh = 'S8'"), m("1000")) << n << ' ' << typed;
            // A debt already has its header row, so there the flag must still say unpaid. A
            // checkout has none yet, so no row may exist for the table.
            if (c.road == Road::Repayment)
                EXPECT_EQ(text("select sfybz from ftxhhzb where reallsh = '" + bill + "'"), u("否")) << n;
            else
                EXPECT_EQ(count("ftxhhzb", "fjh = '" + fjh + "'"), 0) << n << ' ' << typed;
        }
        // Runs on the bill that was just refused four times, so it also shows that a refusal
        // leaves the bill fit to be settled.
        EXPECT_EQ(attempt("0.50"), QString()) << n;
        const QString where = c.road == Road::Repayment ? "reallsh = '" + bill + "'" : "fjh = '" + fjh + "'";
        EXPECT_EQ(money("select zkhje from ftxhhzb where " + where), m(c.charged)) << n;
        // The amount goes into one of two columns, the discount or the voucher, depending on the
        // method; the sum covers both without asking which.
        EXPECT_EQ(money("select sgsryhje + zjje from ftxhhzb where " + where), m("0.5")) << n;
        if (card) {
            EXPECT_EQ(money("select ye from fkb where khkh = 'S8'"), m("1000") - m(c.charged)) << n;
            // Puts back the 1000 that the balance check in each following case expects.
            Query(server(), QStringLiteral("update fkb set ye = 1000 where khkh = 'S8'")).exec();
        }
    }

    // The change box takes the amount off as the bill does.
    const struct {
        // 62.5 less 0.5 is 62, so 100 gives 38 back. An amount off past the fen gives no change at
        // all. The last row gives 37.5, where plain subtraction would give 37.505.
        const char *received, *due, *off;
        std::optional<const char *> change;
    } boxes[] = {
        {"100", "62.5", "0.5", "38"},
        {"100", "62.5", "0.005", std::nullopt},
        {"100", "62.5", "1.999", std::nullopt},
        {"100", "62.495", "0", "37.5"},
    };
    for (const auto &b : boxes) {
        const auto change = CheckoutWork::change(QString::fromLatin1(b.received), QString::fromLatin1(b.due),
                                                 QString::fromLatin1(b.off));
        // Has to be an ASSERT: the next line reads the expected value whenever there is a change,
        // and that is valid only if both sides agree on having one.
        ASSERT_EQ(change.has_value(), b.change.has_value()) << b.off;
        if (change) EXPECT_EQ(change->toPlainString(), QString::fromLatin1(*b.change)) << b.off;
    }
}

// The invoice amount (发票金额) was stored as typed: "-3", "10.005",
// "99999.999". Below zero or past the fen it is refused, naming the box, by
// the checkout and the repayment, and nothing is stored.
TEST_F(AmountDue, AnInvoiceAmountBelowZeroOrPastTheFenIsRefused)
{
    const QString refusals[] = {u("发票金额不能小于0！"), u("发票金额最多两位小数！"), u("发票金额“1e2”不是有效的金额！")};
    // The number picks the message from the list above. "1e2" would be 100 to a general number
    // parser, but the box does not take that notation, and its message quotes what was typed.
    const struct {
        const char *typed;
        int refusal; // -1: stored
    } cases[] = {{"-3", 0}, {"10.005", 1}, {"99999.999", 1}, {"0.0001", 1}, {"1e2", 2}, {"80.50", -1}};
    int n = 0;
    for (const auto &c : cases) {
        // Both roads run for each amount, and each run gets a table number of its own, so the row
        // counts below cannot pick up an earlier case.
        for (const bool repaying : {false, true}) {
            const QString fjh = QStringLiteral("T%1").arg(n++);
            QString bill, refused;
            if (repaying) {
                bill = owed(RepaymentKind::Debt, fjh, today);
                RepaymentForm f = repayment(RepaymentKind::Debt, bill, PM::Cash);
                f.invoice = true;
                f.invoiceAmount = QString::fromLatin1(c.typed);
                refused = repay(f);
            } else {
                chooseTable(fjh, QStringLiteral("XH-") + fjh);
                line(fjh, u("鱼"), 1);
                CheckoutForm f = form(PM::Cash);
                f.invoice = true;
                f.invoiceAmount = QString::fromLatin1(c.typed);
                refused = refusal(f);
            }
            EXPECT_EQ(refused, c.refusal < 0 ? QString() : refusals[c.refusal]) << c.typed << ' ' << repaying;
            // A debt's row is there before the repayment, so only a row marked as paid counts; for
            // a checkout any row of the table does. One row is expected when the amount is taken
            // and none when it is refused.
            const QString where = repaying ? "reallsh = '" + bill + "' and sfybz = '" + u("是") + "'" : "fjh = '" + fjh + "'";
            EXPECT_EQ(count("ftxhhzb", where), c.refusal < 0 ? 1 : 0) << c.typed << ' ' << repaying;
            if (c.refusal < 0) EXPECT_EQ(money("select fpje from ftxhhzb where " + where), m("80.5")) << repaying;
        }
    }
}

}
