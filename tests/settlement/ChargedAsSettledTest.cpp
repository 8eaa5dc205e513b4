/*
 * Runs checkouts, dialog sessions, reopenings and repayments against a database and reads back
 * what was stored, to prove that the amounts on the lines, the class sums, the bill header and the
 * card balance agree. Most tests loop over a table of cases. Each case chooses a fresh table,
 * enters lines on this workstation, fills a form, settles or repays it, and then queries the rows
 * by bill number. The cases of one test share a database, so a card debited or a work row left by
 * one case is seen by the next, and table numbers carry a counter to keep the bills apart.
 */
#include "SettledBillFixture.h"

#include "admin/OtherParameters.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/report/RowSource.h"
#include "core/ui/Prompt.h"
#include "frontdesk/FrontCashier.h"
#include "settlement/CheckoutWork.h"
#include "settlement/PaymentMethod.h"
#include "settlement/Reopening.h"
#include "settlement/ui/ConfirmCheckoutDialog.h"
#include "support/Literals.h"
#include "support/LostConnection.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>

#include <functional>

using db::Query;
namespace PM = PaymentMethod;

namespace {

// A bill stores what it charged: its lines, their class sums and its header
// agree to the fen with the money taken, whatever rate the dialog wrote on
// the lines before the method it is settled with.
//
// The bill of table 102: 推拿 33.33 × 1.5, 养生套餐 139.99 and 艾灸 27.77 × 0.3
// take a discount, 菊花茶 12.5 × 0.3 does not; 202.066 in all, 202.07 due.
// At 9 it comes to 182.2344, at 8 to 162.4028.
class ChargedAsSettled : public SettledBillTest {
protected:
    // Runs before each test. The items are spread over three dl classes so that the sum of btje,
    // cbje and qtje has more than one part to get wrong. Rates count in tenths: 9 charges 90
    // percent and 10 the full price. The S9 balance of 1000 is what the later 817.77 is reckoned
    // from.
    void SetUp() override
    {
        SettledBillTest::SetUp();
        item({.name = "推拿", .dl = "其它", .price = "33.33", .discount = true});
        item({.name = "养生套餐", .dl = "其它", .price = "139.99", .discount = true});
        item({.name = "菊花茶", .dl = "吧台", .price = "12.5"});
        item({.name = "艾灸", .dl = "厨部", .price = "27.77", .discount = true});
        memberType(u("九折卡"), 9, 0);
        card(QStringLiteral("S9"), u("九折卡"), "1000");
        creditUnit(QStringLiteral("D09"), u("九折公司"), 9);
        creditUnit(QStringLiteral("D08"), u("八折公司"), 8);
    }

    // The bill number is the table number behind "XH-". Tests that have no settlement result at
    // hand find the bill by that rule, so a table number must not be used twice within a test.
    void table102(const QString &fjh)
    {
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("推拿"), 1.5);
        line(fjh, u("养生套餐"), 1);
        line(fjh, u("菊花茶"), 0.3);
        line(fjh, u("艾灸"), 0.3);
    }

    // What an earlier choice in the dialog left on the work lines: `rate` on
    // the discountable ones.
    void leaveRate(double rate)
    {
        const QHash<QString, CheckoutWork::Item> items = CheckoutWork::items(server(), ws);
        for (const CheckoutWork::Line &l : CheckoutWork::lines(server(), ws)) {
            if (!CheckoutWork::itemOf(items, l.xmmc).discount) continue;
            // Each line is rounded by itself here. At 9 that writes 45.00, 125.99 and 7.50, which
            // with 3.75 for 菊花茶 add up to 182.24, a fen more than the 182.23 due. Stored lines
            // that are merely rounded one by one would therefore miss the charged amount.
            Query(server(), QStringLiteral("update ftjzmxlsb set zkd = :r, zkhje = :a where iid = :i"))
                .bind(QStringLiteral("r"), rate)
                .bind(QStringLiteral("a"), RoundToDecimals(l.xsje.discounted(rate), 2))
                .bind(QStringLiteral("i"), l.iid)
                .exec();
        }
    }

    // Amounts of one bill as read back: lines, classes and charged come from three separate
    // places, so that comparing them shows any disagreement. A discount given lands in given, a
    // voucher in voucher.
    struct Stored {
        Money lines, classes, charged, given, voucher, received;
    };
    Stored stored(const QString &bill)
    {
        const QString where = QStringLiteral(" where reallsh = '") + bill + u'\'';
        Stored s;
        s.lines = money("select sum(zkhje) from ftxhmxb" + where);
        s.classes = money("select btje + cbje + qtje from ftxhhzb" + where);
        s.charged = money("select zkhje from ftxhhzb" + where);
        s.given = money("select sgsryhje from ftxhhzb" + where);
        s.voucher = money("select zjje from ftxhhzb" + where);
        // When the reopening finds no such bill, received keeps its default, and the comparison
        // with the expected amount fails instead of the test crashing.
        if (const auto shown = Reopening::show(server(), bill)) s.received = shown->received;
        return s;
    }

    // This workstation's bill settled in cash and left owing.
    QString owedBill()
    {
        // The debt is made by settling in cash and then rewriting only the method on the header.
        // The lines therefore keep their full price, and the work rows are used up by the
        // settlement.
        const QString bill = settle(form(PM::Cash)).number;
        Query(server(), QStringLiteral("update ftxhhzb set jzfs = :m where reallsh = :n"))
            .bind(QStringLiteral("m"), u("欠款结帐"))
            .bind(QStringLiteral("n"), bill)
            .exec();
        return bill;
    }

    // The rate on the stored line of an item.
    double rateOf(const QString &bill, const char *item)
    {
        return real("select zkd from ftxhmxb where reallsh = '" + bill + "' and xmmc = '" + u(item) + "'");
    }
};

// Each case leaves one rate on the work lines and settles with a method that calls for its own: 10
// for cash, bank card and voucher, 9 for the card S9, 8 for the unit D08. Any trace of the rate
// left shows up in the sums or in rateOf.
TEST_F(ChargedAsSettled, TheSettlementPricesTheLinesByItsOwnMethodNotByARateLeftOnThem)
{
    const struct {
        double left;      // rate left on the lines; 10: none
        int method;
        // Typed into the same form field for every method. For cash it lowers the charge, 202.07 -
        // 2.07 = 200, while for cash and voucher it is the voucher's amount and the charge stays
        // 202.07.
        const char *discount = "0";
        const char *lines; // what the stored lines add up to
        const char *charged;
        double rate;       // on the discountable lines
    } cases[] = {
        {.left = 9, .method = PM::Cash, .lines = "202.07", .charged = "202.07", .rate = 10},
        {.left = 8, .method = PM::Cash, .discount = "2.07", .lines = "202.07", .charged = "200", .rate = 10},
        {.left = 9, .method = PM::UnionPayCard, .lines = "202.07", .charged = "202.07", .rate = 10},
        {.left = 9, .method = PM::CashAndVoucher, .discount = "2.07", .lines = "202.07", .charged = "202.07", .rate = 10},
        {.left = 8, .method = PM::StoredValueCard, .lines = "182.23", .charged = "182.23", .rate = 9},
        {.left = 9, .method = PM::CreditAccount, .lines = "162.40", .charged = "162.40", .rate = 8},
        {.left = 10, .method = PM::CreditAccount, .lines = "162.40", .charged = "162.40", .rate = 8},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString fjh = QStringLiteral("T%1").arg(n++);
        table102(fjh);
        leaveRate(c.left);
        CheckoutForm f = form(c.method);
        // The form's total is the undiscounted, unrounded sum, so it must not move with the rate
        // just written on the lines.
        ASSERT_EQ(f.total, QStringLiteral("202.066"));
        f.discount = QString::fromLatin1(c.discount);
        // Card and unit are filled in for every method, also those that use neither. Only the
        // method may decide which of them counts.
        f.card = QStringLiteral("S9");
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        f.creditUnit = u("D08 八折公司");
        const SettledCheckout bill = settle(f);
        const Stored s = stored(bill.number);
        const Money lines = m(c.lines), discount = m(c.discount);
        EXPECT_EQ(s.lines, lines) << n;
        EXPECT_EQ(s.classes, lines) << n;
        EXPECT_EQ(s.charged, m(c.charged)) << n;
        // The same input is stored in a different column depending on the method: zjje for a
        // voucher, sgsryhje for a discount.
        EXPECT_EQ(c.method == PM::CashAndVoucher ? s.voucher : s.given, discount) << n;
        // What the cash, card or unit was charged, as the reopening and the print see it.
        EXPECT_EQ(s.received, lines - (c.method == PM::CashAndVoucher ? Money() : discount)) << n;
        // The lines handed back for printing are summed separately from the stored ones, since the
        // two could differ by a fen.
        Money printed;
        for (int r = 0; r < bill.lines->rowCount(); ++r)
            printed += Money::fromDbText(bill.lines->value(r, QStringLiteral("zkhje")).toString());
        EXPECT_EQ(printed, lines) << n;
        EXPECT_DOUBLE_EQ(rateOf(bill.number, "推拿"), c.rate) << n;
        EXPECT_DOUBLE_EQ(rateOf(bill.number, "菊花茶"), 10) << n;
    }
    // Just one case pays by card: 1000 - 182.23 = 817.77. The cash, bank card and credit cases had
    // S9 on their form too and must not have touched it.
    EXPECT_EQ(money("select ye from fkb where khkh = 'S9'"), m("817.77"));
}

// What the cashier does in the dialog before the method the bill is settled
// with; the lines follow every change of method, and the bill stores what
// the dialog shows it charges.
TEST_F(ChargedAsSettled, TheDialogsLinesFollowTheMethodChosen)
{
    OtherParameters::ensureDiscountPassword(server(), *settings);
    PromptScope prompt;
    // Puts rate 9 on the bill: 198.316 × 0.9 + 3.75 = 182.2344, shown as 182.23. Cases that go on
    // to another method must get rid of this rate again.
    const auto lookUp = [](ConfirmCheckoutDialog &d) {
        d.selectMethod(PM::StoredValueCard);
        d.cardBox()->setText(QStringLiteral("S9"));
        d.lookUpCard();
        EXPECT_EQ(d.cardTotalBox()->text(), QStringLiteral("182.23"));
    };
    const struct {
        const char *what;
        std::function<void(ConfirmCheckoutDialog &)> before;
        int method;
        // What goes into the discount box, then the cash handed over and the change. With 300 for
        // 202.07 the change is 97.93; a voucher of 2.07 leaves exactly 200 to pay in cash, so the
        // change is 0.00.
        const char *voucher = "0";
        const char *received = "300";
        const char *change = "97.93";
        const char *charged = "202.07";
    } cases[] = {
        {"a card looked up, then cash", lookUp, PM::Cash},
        {"a manual rate of 8 ticked and unticked",
         [&](ConfirmCheckoutDialog &d) {
             d.selectMethod(PM::Cash);
             // The answer to the password question is arranged before the click, because click()
             // runs the connected handlers before it returns.
             answerDiscountPassword(settings->DefaultDiscountPassword);
             d.manualCheck()->click();
             d.rateBox()->setText(QStringLiteral("8"));
             EXPECT_EQ(d.manualTotalLabel()->text(), u("打折后金额:162.40"));
             // The second click takes the manual rate of 8 off again, after which the bill has to
             // come to 202.07 and not 162.40.
             d.manualCheck()->click();
             EXPECT_FALSE(d.manualCheck()->isChecked());
         },
         PM::Cash},
        {"a unit chosen, then a bank card",
         [](ConfirmCheckoutDialog &d) {
             d.selectMethod(PM::CreditAccount);
             d.unitBox()->setCurrentIndex(0);
             // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so the
             // signal is emitted by hand to make the dialog react to the unit.
             emit d.unitBox()->activated(0);
             EXPECT_EQ(d.creditTotalBox()->text(), QStringLiteral("182.23"));
         },
         PM::UnionPayCard, "0", "", ""},
        {"a card looked up, then cash and a voucher", lookUp, PM::CashAndVoucher, "2.07", "200", "0.00"},
        {"a card looked up, cash, and the card again",
         [&](ConfirmCheckoutDialog &d) {
             lookUp(d);
             d.selectMethod(PM::Cash);
             d.selectMethod(PM::StoredValueCard);
             EXPECT_EQ(d.cardTotalBox()->text(), QStringLiteral("182.23"));
         },
         PM::StoredValueCard, "0", "", "", "182.23"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString fjh = QStringLiteral("D%1").arg(n++);
        table102(fjh);
        ConfirmCheckoutDialog d(handOver());
        c.before(d);
        d.selectMethod(c.method);
        // Checked before the OK button is pressed, so it is the dialog itself that must have
        // repriced the work lines. The sum covers the whole work table and thus also relies on
        // earlier cases having left no lines there.
        EXPECT_EQ(money("select sum(zkhje) from ftjzmxlsb"), m(c.charged));
        d.discountBox()->setText(QString::fromLatin1(c.voucher));
        // Tests the first character: a case with an empty amount leaves the received and change
        // boxes alone.
        if (*c.received) {
            d.receivedBox()->setText(QString::fromLatin1(c.received));
            EXPECT_EQ(d.changeBox()->text(), QString::fromLatin1(c.change));
        }
        d.okButton()->click();
        ASSERT_TRUE(d.settled()) << prompt->lastMessage().toStdString();
        const Stored s = stored(QStringLiteral("XH-") + fjh);
        EXPECT_EQ(s.charged, m(c.charged));
        EXPECT_EQ(s.lines, m(c.charged));
        EXPECT_EQ(s.classes, m(c.charged));
        EXPECT_EQ(s.received, m(c.charged));
    }
    setDialogRunner(nullptr);
    // Three cases look the card up but only the last one pays with it, so a single debit of 182.23
    // is expected. Looking up must not cost anything.
    EXPECT_EQ(money("select ye from fkb where khkh = 'S9'"), m("817.77"));
}

// A repaid bill stores the class sums of the lines it charged; a debt is
// charged at the price of the method it is repaid with.
TEST_F(ChargedAsSettled, ARepaidBillsClassSumsAreThoseOfItsLines)
{
    const struct {
        RepaymentKind kind;
        int method;
        const char *discount = "0";
        // The charge falls with a discount while the lines do not: 182.23 - 2.23 = 180 is charged
        // and the lines still add up to 182.23. A voucher lowers neither.
        const char *charged;
        const char *lines;
    } cases[] = {
        {RepaymentKind::CreditAccount, PM::Cash, "0", "182.23", "182.23"},
        {RepaymentKind::CreditAccount, PM::CashAndVoucher, "30", "182.23", "182.23"},
        {RepaymentKind::CreditAccount, PM::Cash, "2.23", "180", "182.23"},
        // A debt whose lines carry a card's rate, repaid in cash: its gross.
        {RepaymentKind::Debt, PM::Cash, "0", "202.07", "202.07"},
        {RepaymentKind::Debt, PM::CashAndVoucher, "2.07", "202.07", "202.07"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const bool credit = c.kind == RepaymentKind::CreditAccount;
        const QString fjh = QStringLiteral("R%1").arg(n++);
        table102(fjh);
        // Both ways of settling put rate 9 on the stored lines, one through the unit D09 and the
        // other through the card's type. What differs is whether the repayment may keep that rate.
        CheckoutForm f = form(credit ? PM::CreditAccount : PM::StoredValueCard);
        f.creditUnit = u("D09 九折公司");
        f.card = QStringLiteral("S9");
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        const QString bill = settle(f).number;
        // Turns the card bill into a debt by changing the header alone. The lines keep rate 9,
        // which the repayment in cash has to replace with the full price, from 182.23 to 202.07.
        if (!credit)
            Query(server(), QStringLiteral("update ftxhhzb set jzfs = :m, khkh = null where reallsh = :n"))
                .bind(QStringLiteral("m"), u("欠款结帐"))
                .bind(QStringLiteral("n"), bill)
                .exec();
        RepaymentForm r = repayment(c.kind, bill, c.method, c.discount);
        r.creditUnit = QStringLiteral("D09");
        ASSERT_EQ(repay(r), QString()) << n;
        const Stored s = stored(bill);
        EXPECT_EQ(s.charged, m(c.charged)) << n;
        EXPECT_EQ(s.lines, m(c.lines)) << n;
        EXPECT_EQ(s.classes, m(c.lines)) << n;
        // 艾灸 is the only line of this class: 8.331 gives 8.33 at full price and 7.4979 gives 7.50
        // at 9. Checking one class by itself catches sums that agree in total but are split
        // wrongly.
        EXPECT_EQ(money("select cbje from ftxhhzb where reallsh = '" + bill + "'"), credit ? m("7.5") : m("8.33")) << n;
    }
}

// A card that holds exactly what it is debited pays: 33.35 × 0.3 is 10.005,
// due 10.00, at 9 it is 9.0045, due 9.00.
TEST_F(ChargedAsSettled, ACardHoldingExactlyTheAmountDuePays)
{
    item({.name = "小份", .dl = "其它", .price = "33.35", .discount = true});
    memberType(u("无折卡"), 10, 0);
    const struct {
        bool repayment;
        const char *type;
        const char *balance;
        // Taken off before the balance is compared: 9.00 - 0.50 = 8.50, which a card holding 8.5
        // can just pay. The cases with 8.99 are one fen short of 9.00 and must fail.
        const char *discount;
        bool pays;
    } cases[] = {
        {false, "无折卡", "10", "0", true},
        {false, "九折卡", "9", "0", true},
        {false, "九折卡", "8.99", "0", false},
        {false, "九折卡", "8.5", "0.5", true},
        {true, "无折卡", "10", "0", true},
        {true, "九折卡", "9", "0", true},
        {true, "九折卡", "8.99", "0", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString fjh = QStringLiteral("E%1").arg(n);
        // The counter moves on here, after the table number was made, so table and card of a case
        // share a number while the failure messages show one more.
        const QString cardNo = QStringLiteral("E%1").arg(n++);
        card(cardNo, u(c.type), c.balance);
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("小份"), 0.3);
        // Stays empty when the payment goes through, on both branches, so one set of checks serves
        // checkout and repayment.
        QString refused;
        if (c.repayment) {
            const QString bill = owedBill();
            RepaymentForm r = repayment(RepaymentKind::Debt, bill, PM::StoredValueCard, c.discount);
            r.card = cardNo;
            r.cardLookedUp = CardHistory::ofNumber(server(), r.card);
            refused = repay(r);
        } else {
            CheckoutForm f = form(PM::StoredValueCard);
            f.card = cardNo;
            f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
            f.discount = QString::fromLatin1(c.discount);
            refused = refusal(f);
        }
        const Money balance = money("select ye from fkb where khkh = '" + cardNo + "'");
        if (c.pays) {
            EXPECT_EQ(refused, QString()) << n;
            EXPECT_EQ(balance, Money()) << n;
        } else {
            EXPECT_EQ(refused, u("会员余额不足,请先充值！")) << n;
            EXPECT_EQ(balance, m(c.balance)) << n;
            // A refused checkout leaves its lines and its chosen table on the workstation. Without
            // clearing both, the next case's form would add them to its own bill.
            Query(server(), QStringLiteral("delete from ftjzmxlsb")).exec();
            Query(server(), QStringLiteral("delete from zbjzfjb")).exec();
        }
    }
}

// The member rate is the one the dialog priced the bill with: a type's
// discount changed after the look-up is refused, not charged at a total the
// cashier never saw, until the card is looked up again.
TEST_F(ChargedAsSettled, AMemberRateChangedSinceTheLookUpIsRefused)
{
    const QString refused = u("此卡的折扣已改为8，请重新查询此卡！");
    const auto pushRate = [this](double zk) {
        Query(server(), QStringLiteral("update fyklxb set Zk = :z where Klx = :k"))
            .bind(QStringLiteral("z"), zk)
            .bind(QStringLiteral("k"), u("九折卡"))
            .exec();
    };
    for (const bool repaid : {false, true}) {
        SCOPED_TRACE(repaid ? "repayment" : "checkout");
        // Resets the rate, which the pass before left at 8.
        pushRate(9);
        const QString fjh = repaid ? QStringLiteral("R1") : QStringLiteral("C1");
        table102(fjh);
        // Read anew in each pass, since the checkout pass has already taken 162.40 from the card
        // when the repayment pass begins.
        const Money before = money("select ye from fkb where khkh = 'S9'");
        QString bill;
        if (repaid) bill = owedBill();
        pushRate(8);
        // Builds the whole form anew, card look-up included, and varies only the rate the cashier
        // was shown. A refusal can thus come only from that rate differing from the type's present
        // one.
        const auto attempt = [&](std::optional<double> shown) {
            if (repaid) {
                RepaymentForm r = repayment(RepaymentKind::Debt, bill, PM::StoredValueCard);
                r.card = QStringLiteral("S9");
                r.cardLookedUp = CardHistory::ofNumber(server(), r.card);
                r.cardRate = shown;
                return repay(r);
            }
            CheckoutForm f = form(PM::StoredValueCard);
            f.card = QStringLiteral("S9");
            f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
            f.cardRate = shown;
            return refusal(f);
        };
        EXPECT_EQ(attempt(9), refused);
        EXPECT_EQ(money("select ye from fkb where khkh = 'S9'"), before);
        // With the present rate of 8 shown, the same bill goes through and costs 198.316 × 0.8 +
        // 3.75 = 162.4028, so 162.40. It also proves that the refusal before left the bill
        // payable.
        EXPECT_EQ(attempt(8), QString());
        EXPECT_EQ(money("select ye from fkb where khkh = 'S9'"), before - m("162.40"));
    }
}

// A bill names a card only when the card paid it: a card bill reopened and
// settled again another way names no card on its header or its lines.
TEST_F(ChargedAsSettled, AReopenedCardBillSettledAgainOtherwiseNamesNoCard)
{
    const struct {
        int method;
        // The header's khkh serves two methods: it holds the card number for a card and the unit's
        // code for a credit account. The lines carry only a card.
        const char *header; // khkh of the header
        const char *lines;  // of every line
    } cases[] = {
        {PM::Cash, "", ""},
        {PM::CashAndVoucher, "", ""},
        {PM::CreditAccount, "D09", ""},
        {PM::StoredValueCard, "S9", "S9"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString fjh = QStringLiteral("K%1").arg(n++);
        table102(fjh);
        CheckoutForm f = form(PM::StoredValueCard);
        f.card = QStringLiteral("S9");
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        const QString bill = settle(f).number;
        // Reopening undoes the card settlement, and the table must then be chosen again by this
        // workstation before a new form can be made from its lines.
        Reopening::reopen(server(), bill, CheckoutContext::current());
        const FrontCashier::Moment now{QDateTime::currentDateTime(), u("收银甲"), 0};
        ASSERT_FALSE(FrontCashier::choose(server(), ws, fjh, now));
        f = form(c.method);
        // The card is given again for every method, so a khkh without it must be due to the method
        // and not to an empty form.
        f.card = QStringLiteral("S9");
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        f.creditUnit = u("D09 九折公司");
        // The bill keeps its number through reopening, so the queries below read the rows of the
        // second settlement.
        ASSERT_EQ(settle(f).number, bill);
        const QString where = QStringLiteral(" where reallsh = '") + bill + u'\'';
        EXPECT_EQ(text("select khkh from ftxhhzb" + where), QString::fromLatin1(c.header)) << n;
        // The mid(7) cuts off the leading " where ", as count is given a bare condition. The
        // coalesce lets a null khkh match an empty one, and 4 is the number of lines table102
        // enters.
        EXPECT_EQ(count("ftxhmxb", where.mid(7) + " and coalesce(khkh, '') = '" + QString::fromLatin1(c.lines) + "'"), 4)
            << n;
    }
}

// A settlement or repayment the database stops says why, as the charge and
// the top-up do: another workstation holds the rows past the busy timeout, or
// the connection is gone. Nothing is stored, and pressing again goes through.
TEST_F(ChargedAsSettled, AFailedSettlementSaysWhy)
{
    const QString credit = owed(RepaymentKind::CreditAccount, QStringLiteral("C1"), today);
    table102(QStringLiteral("B1"));
    // Both forms are made while the database still answers, and then used unchanged for every
    // attempt, which is what pressing the button again amounts to.
    const CheckoutForm f = form(PM::Cash);
    const RepaymentForm r = repayment(RepaymentKind::CreditAccount, credit, PM::Cash);
    // Returns the refusal's text, or an empty string on success. Only CheckoutRefused is caught,
    // so a raw database error that gets through makes the test fail.
    const auto settleOn = [&](db::Database &db) {
        try {
            Checkout::settle(db, f, CheckoutContext::current());
        } catch (const CheckoutRefused &e) {
            return e.message();
        }
        return QString();
    };
    const auto repayOn = [&](db::Database &db) {
        try {
            Repayment::repay(db, r, CheckoutContext::current());
        } catch (const CheckoutRefused &e) {
            return e.message();
        }
        return QString();
    };

    db::ConnectParams params = server().params();
    // Keeps the wait for the locks short; each of the two attempts below has to run into this
    // timeout.
    params.busyTimeoutMs = 200;
    {
        db::Database mine(QStringLiteral("settle-busy"));
        mine.open(params);
        // The locks are held on one connection and the attempts made on another, because a
        // transaction does not block itself. The first lock covers the workstation's chosen
        // tables, for the checkout, and the second the credit bill's header, for the repayment.
        db::Transaction hold(server());
        Query(server(), hold.lockForUpdate(QStringLiteral("select iid from zbjzfjb where workstation = :ws")))
            .bind(QStringLiteral("ws"), ws)
            .exec();
        Query(server(), hold.lockForUpdate(QStringLiteral("select iid from ftxhhzb where reallsh = :n")))
            .bind(QStringLiteral("n"), credit)
            .exec();
        EXPECT_EQ(settleOn(mine), u("数据库正忙，请稍后再试"));
        EXPECT_EQ(repayOn(mine), u("数据库正忙，请稍后再试"));
        hold.rollback();
        mine.close();
    }
    // Stands outside the block because Qt wants a connection removed only after the objects using
    // it are gone.
    QSqlDatabase::removeDatabase(QStringLiteral("settle-busy"));

    loseConnection(server());
    const QString gone = db::DbError::messageFor(db::DbError::Kind::ConnectionLost);
    EXPECT_EQ(settleOn(server()), gone);
    EXPECT_EQ(repayOn(server()), gone);
    // Needed before the checks that follow, as they read through the same connection that was
    // lost.
    reconnect(server());
    EXPECT_EQ(count("ftxhhzb", "reallsh = 'XH-B1'"), 0);
    EXPECT_EQ(text("select jzfs from ftxhhzb where reallsh = '" + credit + "'"), u("签单"));

    // Neither the two timeouts nor the two lost connections may have used up the work rows or
    // marked the credit bill as paid, or these calls would be refused.
    EXPECT_EQ(settleOn(server()), QString());
    EXPECT_EQ(repayOn(server()), QString());
    EXPECT_EQ(count("ftxhhzb", "reallsh = 'XH-B1'"), 1);
    EXPECT_EQ(text("select jzfs from ftxhhzb where reallsh = '" + credit + "'"), u("现金结帐"));
}

}
