/*
 * Runs treatment charges and reversals end to end against a server database and a workstation
 * file, then checks what each one leaves in both. Lines go into the workstation's work table, a
 * prepare step checks the form and yields a plan, and save or reverse books that plan on the
 * server before the workstation clears the lines and keeps its receipt. Many tests change
 * something between prepare and save, because the save has to check again what the plan was based
 * on. Expected refusals arrive as exceptions carrying the operator's message, and balances, stock,
 * points and vouchers are then compared with their earlier values.
 */
#include "core/db/DbError.h"
#include "ChargeFixture.h"

#include "clinic/ChargeDetailQuery.h"
#include "clinic/TreatmentReceipt.h"
#include "clinic/TreatmentReprint.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/MemberTypes.h"
#include "members/TopUp.h"
#include "support/OtherWorkstation.h"
#include "support/RoundTrips.h"

using db::Query;
namespace TC = TreatmentCharge;

namespace {
const QString Card = QStringLiteral("8001");
// The number contains the business date 2026-12-14 as 261214 and ends in a counter. The first
// voucher of a test ends in 1, and the two-workstation test expects the next to end in 2.
const QString Number1 = QStringLiteral("DZ26121400100001");
}

namespace {
// The server refuses the voucher's own row, written after its lines and
// stock: a failure in the middle of a save.
struct VoucherRowRefused {
    // The observer sees the SQL text of a statement and throws in the server's place. The match
    // includes the opening parenthesis, so inserts into the line table xhpzh pass. If the save's
    // insert were spelled differently, nothing would be refused and the tests that expect a throw
    // would fail.
    VoucherRowRefused()
    {
        db::Query::setObserver([](db::Database &, const QString &sql, const auto &) {
            if (sql.startsWith(QStringLiteral("insert into xhpzhhz(")))
                throw db::DbError(db::DbError::Kind::Constraint, QStringLiteral("refused for the test"));
        });
    }
    // The observer is static, not tied to one connection, so it has to go before the next test
    // runs. It is cleared rather than set back to an earlier one, so this guard must not be nested
    // inside another use of the observer.
    ~VoucherRowRefused() { db::Query::setObserver(nullptr); }
};
} // namespace

// Adds to the shared fixture the two ways these tests run a save, one that lets exceptions out and
// one that turns a refusal into its text, plus the means to make the workstation's file fail.
class TreatmentChargeTest : public ChargeTest {
protected:
    // The form is taken by value because prepareSave may fill in fields of the form it is given.
    // The save must see that same filled form, while the caller's copy stays as it was and can be
    // used for another save.
    ChargeResult saveMember(ChargeForm f)
    {
        const ChargePlan plan = TC::prepareSave(server(), local(), f);
        return TC::save(server(), local(), plan, f, context());
    }
    // An empty result means the charge was really booked, so a caller expecting success must also
    // expect the balance to move. ChargeRefused is the type caught for its message; a database
    // error is not turned into a refusal text.
    QString refusalOf(ChargeForm f)
    {
        try {
            const ChargePlan plan = TC::prepareSave(server(), local(), f);
            TC::save(server(), local(), plan, f, context());
        } catch (const ChargeRefused &e) {
            return e.message();
        }
        return QString();
    }
    // Card 8001 with 100 on it, no lines, no vouchers, the workstation's file writable.
    void startOver()
    {
        // The trigger has to go first: left over from the previous case, it would abort the delete
        // that empties the work table in the next step.
        Query(local(), QStringLiteral("drop trigger if exists refuse")).exec();
        TreatmentWorkTable(local()).clear();
        Query(server(), QStringLiteral("delete from fkb where khkh = :k")).bind("k", Card).exec();
        addCard(Card, QStringLiteral("金卡"), "100", false);
        // The save keys of earlier bookings are stored in these rows, so removing them also makes
        // the server forget what was saved. Rows in xhpzh stay, which is why tests using this
        // helper count vouchers in xhpzhhz.
        Query(server(), QStringLiteral("delete from xhpzhhz")).exec();
    }
    // The workstation's file refuses to clear the lines (a full disk, say).
    void refuseClearingLines()
    {
        // SQLite's raise(abort) undoes the statement and reports a constraint error, which is why
        // the notice is later expected to end with the message for that kind. Adding and updating
        // lines still work while the trigger exists.
        Query(local(), QStringLiteral("create trigger refuse before delete on xhmxlsb "
                                      "begin select raise(abort, '磁盘已满'); end"))
            .exec();
    }
    // 2 is "full": each commit of the workstation file waits for its disk.
    qint64 localSafetyLevel()
    {
        // SQLite keeps this setting per connection, so it must be asked on the very connection the
        // save used. A new connection would show its own value and prove nothing.
        Query q(local(), QStringLiteral("pragma synchronous"));
        q.exec();
        return db::scalarInt(q);
    }
};

TEST_F(TreatmentChargeTest, StoredValueChargeWritesVoucherStockCardPointsReceiptInOneGo)
{
    // The figures follow from two lines: 50 × 2 = 100 at discount 8 gives 80, and 30 at discount
    // 10 stays 30. The net is 110, taking the card from 500 to 390, while points are counted on
    // the gross of 130.
    addCard(Card, QStringLiteral("金卡"), "500", false);
    addGoods(QStringLiteral("A"), QStringLiteral("分店1"), QStringLiteral("是"), 10);
    addGoods(QStringLiteral("B"), QStringLiteral("分店1"), QStringLiteral("是"), 10);
    addAppointment(QStringLiteral("YY1"), Card);
    line(QStringLiteral("A"), "50", 2, 8);                       // 100 → 80
    line(QStringLiteral("B"), "30", 1, 10, QStringLiteral("否")); // line says no stock although the goods say yes
    ChargeForm f = memberForm(Card, QStringLiteral("金卡"));
    f.appointment = QStringLiteral("YY1");

    const ChargeResult r = saveMember(f);
    EXPECT_EQ(r.number, Number1);
    EXPECT_EQ(r.templateName, QStringLiteral("sdgckw.rmf"));
    EXPECT_EQ(balanceOf(Card), cash("390"));
    EXPECT_DOUBLE_EQ(pointsOf(Card), 13); // gross 130 × 10 / 100
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("A")), 8);
    // Stock follows the flag on the line, not the one on the goods record, so B keeps its 10
    // although the goods record is stock-managed.
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("B")), 10);
    EXPECT_EQ(appointmentState(QStringLiteral("YY1")), QStringLiteral("是"));
    EXPECT_EQ(count(QStringLiteral("xhmxlsb")), 0);
    EXPECT_EQ(r.closingMessage, QStringLiteral("卡原余额为:500.00\n\n本次消费金额为:110.00\n\n卡现余额为:390.00\n\n消费成功!:"));

    Query l(server(), QStringLiteral("select * from xhpzh order by xhpzhid"));
    l.exec();
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.text("xhpzh"), Number1);
    // A line row carries the balances of the whole voucher, not a running balance. This first line
    // shows 390 after, not the 420 its own 80 would leave.
    EXPECT_EQ(l.money("yye"), cash("500"));
    EXPECT_EQ(l.money("xye"), cash("390"));
    EXPECT_EQ(l.money("xhje"), cash("100"));
    EXPECT_EQ(l.money("yhhje"), cash("80"));
    EXPECT_EQ(l.money("yhje"), cash("20"));
    EXPECT_DOUBLE_EQ(l.real("kzk"), 8);
    EXPECT_EQ(l.text("xhzt"), QStringLiteral("正常消费"));
    EXPECT_EQ(l.text("ysxm"), QStringLiteral("孙医生"));
    EXPECT_EQ(l.text("fwr"), QStringLiteral("孙医生"));
    EXPECT_EQ(l.text("jsr"), QStringLiteral("张三"));
    EXPECT_EQ(l.text("sfcsk"), QStringLiteral("否"));
    EXPECT_EQ(l.text("dw"), QStringLiteral("次"));
    EXPECT_EQ(l.date("dxhrq"), QDate(2026, 12, 14));
    ASSERT_TRUE(l.next());
    // The row records the goods' flag even though this line's own flag kept the stock from moving,
    // so the column cannot be used to tell whether stock was taken.
    EXPECT_EQ(l.text("sfkc"), QStringLiteral("是")); // the goods record's flag
    EXPECT_FALSE(l.next());

    Query h(server(), QStringLiteral("select * from xhpzhhz"));
    h.exec();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.money("yhhje"), cash("110"));
    EXPECT_EQ(h.money("yhje"), cash("20"));
    EXPECT_EQ(h.money("xhje"), cash("130"));
    EXPECT_EQ(h.money("yye"), cash("500"));
    EXPECT_EQ(h.money("xye"), cash("390"));
    // Two lines still count as one visit, because the count belongs to the voucher.
    EXPECT_EQ(h.integer("cs"), 1);
    EXPECT_EQ(h.text("sfzh"), QStringLiteral("1"));
    EXPECT_EQ(h.text("bzsm"), QStringLiteral("复诊"));
    EXPECT_EQ(h.text("jsbh"), QStringLiteral("J01"));
    EXPECT_FALSE(h.next());

    // The workstation's receipt tables hold finished print text, with labels and two decimals
    // included, so they are compared as strings rather than as amounts.
    Query k(local(), QStringLiteral("select * from tb_khb"));
    k.exec();
    ASSERT_TRUE(k.next());
    EXPECT_EQ(k.text("zdjh"), Number1);
    EXPECT_EQ(k.text("ddje"), QStringLiteral("110.00"));
    EXPECT_EQ(k.text("yye"), QStringLiteral("原余额:500.00"));
    EXPECT_EQ(k.text("xye"), QStringLiteral("现余额:390.00"));
    EXPECT_EQ(k.text("jedx"), QStringLiteral("壹佰壹拾元整"));
    EXPECT_EQ(k.text("fkfs"), QStringLiteral("金卡"));
    EXPECT_EQ(k.text("czy"), QStringLiteral("张三丰"));
    Query m(local(), QStringLiteral("select spmc, ddsl, ddje from tb_mxb order by ixh"));
    m.exec();
    ASSERT_TRUE(m.next());
    EXPECT_EQ(m.text("ddsl"), QStringLiteral("2"));
    EXPECT_EQ(m.text("ddje"), QStringLiteral("80.00"));
    EXPECT_TRUE(m.next());
    // The step after the booking did not wait for the disk; the next lines typed do again.
    EXPECT_EQ(localSafetyLevel(), 2);
}

// A card is debited what its receipt adds up to: each discounted line to the
// fen, their sum. The receipt, printed now or again, shows each line, their
// sum as the total and that total in capitals, and the balances; so does the
// voucher printed again.
TEST_F(TreatmentChargeTest, AReceiptPrintsToTheFenAndItsCapitalsSayItsTotal)
{
    // The lines come to 40.00, 15.98, 79.99 and 10.00, which add up to 145.97 and leave 354.03.
    // Debiting the unrounded sum 145.972 would leave 354.028, which no printed receipt could
    // match.
    addCard(Card, QStringLiteral("金卡"), "500", false);
    line(QStringLiteral("A"), "33.33", 1.5, 8, QStringLiteral("否")); // 39.996
    line(QStringLiteral("B"), "9.99", 2, 8, QStringLiteral("否"));    // 15.984
    line(QStringLiteral("C"), "99.99", 1, 8, QStringLiteral("否"));   // 79.992
    line(QStringLiteral("D"), "10", 1, 10, QStringLiteral("否"));
    const ChargeResult r = saveMember(memberForm(Card, QStringLiteral("金卡")));
    EXPECT_EQ(balanceOf(Card), cash("354.03"));

    // Flattens the receipt into one list: total, capitals, balance before and balance after, then
    // one amount for each line. Later checks rely on the first four entries being the header.
    auto receipt = [&] {
        Query k(local(), QStringLiteral("select ddje, jedx, yye, xye from tb_khb"));
        k.exec();
        EXPECT_TRUE(k.next());
        QStringList printed{k.text("ddje"), k.text("jedx"), k.text("yye"), k.text("xye")};
        Query m(local(), QStringLiteral("select ddje from tb_mxb order by ixh"));
        m.exec();
        while (m.next()) printed << m.text("ddje");
        return printed;
    };
    const QStringList expected{QStringLiteral("145.97"), QStringLiteral("壹佰肆拾伍元玖角柒分"),
                               QStringLiteral("原余额:500.00"), QStringLiteral("现余额:354.03"),
                               QStringLiteral("40.00"), QStringLiteral("15.98"), QStringLiteral("79.99"), QStringLiteral("10.00")};
    EXPECT_EQ(receipt(), expected);
    // Without emptying the header table, the comparison below could read the row left by the save
    // and pass even if fillReceipt wrote nothing. The detail rows are left in place, so
    // fillReceipt must replace them: appended rows would make the list longer than expected.
    Query(local(), QStringLiteral("delete from tb_khb")).exec();
    ChargeDetailQuery::fillReceipt(server(), local(), r.number, QStringLiteral("否"), context());
    EXPECT_EQ(receipt(), expected);

    // The reprint is built from the server's voucher, found by card and date, and does not use the
    // workstation's receipt tables. It must still reach the same figures.
    const auto voucher = TreatmentReprint::find(server(), CardHistory::ofNumber(server(), Card), QDate(2026, 12, 14));
    ASSERT_TRUE(voucher);
    const TreatmentReprint::Printed p = TreatmentReprint::printed(*voucher, false);
    QStringList lines;
    for (const TreatmentLine &l : p.lines) lines << l.yhhje.shown();
    // Skips the four header entries, so that just the line amounts are compared.
    EXPECT_EQ(lines, expected.mid(4));
    EXPECT_EQ(p.payable, cash("145.97"));
    EXPECT_EQ(p.before, cash("500"));
    EXPECT_EQ(p.after, cash("354.03"));
    // These capitals spell the balance after the charge, 354.03, not the total as on the receipt.
    // The missing tenths are written as a zero before the three fen.
    EXPECT_EQ(p.afterInCapitals, QStringLiteral("叁佰伍拾肆元零叁分"));
}

// A unit price keeps its decimals; every amount taken is to the fen, a half
// going up: each line's amount and amount after discount, the voucher's
// totals as the sums of its lines, the card's debit. The card was debited
// 4 decimals and the receipt printed 2.
TEST_F(TreatmentChargeTest, EveryAmountTakenIsToTheFenAndTheVoucherIsItsLinesSum)
{
    addCard(Card, QStringLiteral("金卡"), "5000", false);
    // The net is expected from the unrounded product, not from the rounded gross. For 188.444 × 3
    // = 565.332, 80% is 452.2656, hence 452.27, while 80% of 565.33 would give 452.26. Likewise
    // 12.345 gives 9.876 and so 9.88, although its gross, a tie, goes to the even 12.34.
    const struct {
        const char *price;
        double quantity;
        const char *gross, *net; // 565.332 and 452.2656, ...
    } lines[] = {{"188.444", 3, "565.33", "452.27"},
                 {"0.335", 1.5, "0.5", "0.4"},
                 {"12.345", 0.333, "4.11", "3.29"},
                 {"27.777", 2.333, "64.8", "51.84"},
                 {"12.345", 1, "12.34", "9.88"}}; // halves to even, as a bill's lines
    int n = 0;
    for (const auto &l : lines) line(QStringLiteral("L%1").arg(++n), l.price, l.quantity, 8, QStringLiteral("否"));
    const ChargeResult r = saveMember(memberForm(Card, QStringLiteral("金卡")));

    // The codes L1 to L5 sort in the order the lines were added, which lets the loop below walk
    // both lists in step. From ten lines on this would break, since L10 sorts before L2.
    Query q(server(), QStringLiteral("select dj, xhje, yhhje, yhje from xhpzh where xhpzh = :n order by spbh"));
    q.bind("n", r.number).exec();
    for (const auto &l : lines) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.money("dj"), cash(l.price));
        EXPECT_EQ(q.money("xhje"), cash(l.gross)) << l.price;
        EXPECT_EQ(q.money("yhhje"), cash(l.net)) << l.price;
        // The discount given is the difference of the two rounded amounts, so gross, net and
        // discount always tie up. For the first line that is 565.33 - 452.27 = 113.06, whereas
        // rounding 113.0664 by itself would give 113.07.
        EXPECT_EQ(q.money("yhje"), cash(l.gross) - cash(l.net)) << l.price;
    }
    Query h(server(), QStringLiteral("select xhje, yhhje, yhje, yye, xye from xhpzhhz where xhpzh = :n"));
    h.bind("n", r.number).exec();
    ASSERT_TRUE(h.next());
    // The totals are sums of the rounded lines: 565.33 + 0.50 + 4.11 + 64.80 + 12.34 = 647.08
    // gross and 517.68 net. The card then goes from 5000 to 4482.32.
    EXPECT_EQ(h.money("xhje"), cash("647.08"));
    EXPECT_EQ(h.money("yhhje"), cash("517.68"));
    EXPECT_EQ(h.money("yhje"), cash("129.40"));
    EXPECT_EQ(h.money("xye"), cash("4482.32"));
    EXPECT_EQ(balanceOf(Card), cash("4482.32"));
    Query k(local(), QStringLiteral("select ddje, xye from tb_khb"));
    k.exec();
    ASSERT_TRUE(k.next());
    EXPECT_EQ(k.text("ddje"), QStringLiteral("517.68"));
    EXPECT_EQ(k.text("xye"), QStringLiteral("现余额:4482.32"));
}

// The server is a network away from the counter: once the connection has
// prepared what a save sends, the next save waits for the server once for
// each group of statements it sends together, never once to prepare, once to
// run and once to let go.
TEST_F(TreatmentChargeTest, ASaveWaitsForTheServerOnceForEachGroupItSendsTogether)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "round trips are the network server's";
    addCard(Card, QStringLiteral("金卡"), "5000", false);
    addGoods(QStringLiteral("A"), QStringLiteral("分店1"), QStringLiteral("是"), 100);
    addGoods(QStringLiteral("B"), QStringLiteral("分店1"), QStringLiteral("否"), 100);
    addAppointment(QStringLiteral("YY1"), Card);
    ChargeForm f = memberForm(Card, QStringLiteral("金卡"));
    f.appointment = QStringLiteral("YY1");
    // Five lines at 40 net and five at 60 net make 500 for each save, so the two saves together
    // take the card from 5000 to 4000.
    const auto lines = [&] {
        for (int i = 0; i < 5; ++i) {
            line(QStringLiteral("A"), "50", 1, 8);
            line(QStringLiteral("B"), "30", 2, 10, QStringLiteral("否"));
        }
    };
    lines();
    // This first save is not measured. It lets the connection prepare its statements, whose extra
    // waits would otherwise be counted below.
    saveMember(f);

    lines();
    // Counting starts after the lines are in place, so it covers the save alone.
    RoundTrips trips(server());
    const ChargeResult r = saveMember(f);
    EXPECT_FALSE(r.number.isEmpty());
    // A lower bound on statements keeps the next check honest: few round trips must come from
    // sending statements together, not from a save that sends less or a counter that sees nothing.
    EXPECT_GE(trips.statements(), 17) << trips.statementTexts().join(u'\n').toStdString();
    EXPECT_EQ(trips.roundTrips(), TreatmentChargeWaits) << trips.waits().join(u'\n').toStdString();
    EXPECT_EQ(balanceOf(Card), cash("4000"));
}

// Checks the limits of what a card can pay. A count card pays one visit whatever the amount, so a
// balance of 1 covers three lines of 100. A stored-value card pays down to exactly 0 and is
// refused when a single cent is missing.
TEST_F(TreatmentChargeTest, BalanceEdges)
{
    struct Case {
        // Holds visits for a count card and money for a stored-value card, as the card's own
        // balance column does.
        const char *balance;
        bool countCard;
        const char *price;
        int lines;
        const char *after; // nullptr: refused
    } cases[] = {
        {"1", true, "100", 3, "0"},      // three lines, one visit
        {"0", true, "100", 1, nullptr},
        {"100", false, "100", 1, "0"},   // exactly the payable amount
        {"99.99", false, "100", 1, nullptr},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        // The trace above shows the index before it is raised, so trace 0 belongs to card 901. A
        // card for each case keeps one case's balance out of the next.
        const QString card = QStringLiteral("90%1").arg(++n);
        addCard(card, QStringLiteral("金卡"), c.balance, c.countCard);
        // A refused charge leaves its lines in the work table, where they would be added to the
        // next case's charge.
        TreatmentWorkTable(local()).clear();
        for (int i = 0; i < c.lines; ++i) line(QStringLiteral("X"), c.price, 1, 10, QStringLiteral("否"));
        // Vouchers pile up over the cases, so the check compares with the count before this charge
        // instead of a fixed number.
        const qint64 before = count(QStringLiteral("xhpzhhz"));
        const QString refusal = refusalOf(memberForm(card, QStringLiteral("金卡")));
        if (c.after) {
            EXPECT_EQ(refusal, QString());
            EXPECT_EQ(balanceOf(card), cash(c.after));
            EXPECT_EQ(count(QStringLiteral("xhpzhhz")), before + 1);
        } else {
            EXPECT_EQ(refusal, c.countCard ? QStringLiteral("次数为够，不能消费")
                                           : QStringLiteral("余额不足(请先充值)，不能消费"));
            EXPECT_EQ(balanceOf(card), cash(c.balance));
            EXPECT_EQ(count(QStringLiteral("xhpzhhz")), before);
            // The refusal must leave the lines as entered, ready to be saved once the card has
            // been topped up.
            EXPECT_EQ(count(QStringLiteral("xhmxlsb")), c.lines);
        }
    }
}

// 0.7 + 0.1 is 0.7999999999999999 in binary floating point; a card topped up
// that way still pays exactly its balance of 0.80, and not a cent more.
TEST_F(TreatmentChargeTest, CardToppedUpInPiecesPaysItsWholeBalance)
{
    // The top-up form below is given neither date nor operator, so both are set in the session
    // before topUp is called.
    Session::current().BusinessDate = QDate(2026, 12, 14);
    Session::current().OperatorId = QStringLiteral("001");
    // The first price is one cent above the balance and must be refused; the second equals it and
    // must empty the card. Comparing as binary floating point would find 0.7999999999999999 too
    // small for 0.8 and refuse that one too.
    for (const char *price : {"0.81", "0.8"}) {
        SCOPED_TRACE(price);
        const QString card = QStringLiteral("P%1").arg(QString::fromLatin1(price));
        addCard(card, QStringLiteral("金卡"), "0", false);
        for (const char *credit : {"0.7", "0.1"}) {
            TopUpForm t;
            t.cardNumber = card;
            t.lookedUp = CardHistory::ofNumber(server(), t.cardNumber);
            t.balance = balanceOf(card).toPlainString();
            t.cash = t.credited = QString::fromLatin1(credit);
            t.branch = QStringLiteral("总店");
            ASSERT_TRUE(TopUp(server()).topUp(t).ok);
        }
        // Confirms the starting point: the two credits read back as exactly 0.80, so the result
        // below is about the charge and not the top-up.
        ASSERT_EQ(balanceOf(card), cash("0.8"));
        TreatmentWorkTable(local()).clear();
        line(QStringLiteral("X"), price, 1, 10, QStringLiteral("否"));
        const bool fits = qstrcmp(price, "0.8") == 0;
        EXPECT_EQ(refusalOf(memberForm(card, QStringLiteral("金卡"))),
                  fits ? QString() : QStringLiteral("余额不足(请先充值)，不能消费"));
        EXPECT_EQ(balanceOf(card), fits ? Money() : cash("0.8"));
    }
}

// Two lines on a count card take one visit, from 5 to 4. Message and receipt then use the wording
// for visits and print whole numbers without decimals, although the lines are priced at 40 each.
TEST_F(TreatmentChargeTest, CountCardReceiptCountsVisits)
{
    addCard(Card, QStringLiteral("金卡"), "5", true);
    line(QStringLiteral("X"), "40", 1, 10, QStringLiteral("否"));
    line(QStringLiteral("Y"), "40", 1, 10, QStringLiteral("否"));
    const ChargeResult r = saveMember(memberForm(Card, QStringLiteral("金卡")));
    EXPECT_EQ(balanceOf(Card), cash("4"));
    EXPECT_EQ(r.closingMessage, QStringLiteral("卡原余次数为:5\n\n本次消费次数为:1\n\n卡现次数为:4\n\n消费成功!:"));
    Query k(local(), QStringLiteral("select yye, xye from tb_khb"));
    k.exec();
    ASSERT_TRUE(k.next());
    EXPECT_EQ(k.text("yye"), QStringLiteral("原余次数:5"));
    EXPECT_EQ(k.text("xye"), QStringLiteral("现余次数:4"));
    // Adding up cs over the vouchers shows that one visit was booked in all, not one for each
    // line.
    Query h(server(), QStringLiteral("select sum(cs) as cs, max(sfcsk) as f from xhpzhhz"));
    h.exec();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.integer("cs"), 1);
    EXPECT_EQ(h.text("f"), QStringLiteral("是"));
}

TEST_F(TreatmentChargeTest, PointsRoundHalfToEven)
{
    struct {
        const char *gross;
        double rate;
        double points;
    } cases[] = {{"25", 10, 2}, {"35", 10, 4}, {"-25", 10, -2}, {"99.99", 0, 0}, {"1000", 3.5, 35}};
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(TC::pointsFor(cash(c.gross), c.rate), c.points) << c.gross;
}

TEST_F(TreatmentChargeTest, WalkInChargeTouchesNoCard)
{
    addGoods(QStringLiteral("A"), QStringLiteral("分店1"), QStringLiteral("是"), 10);
    line(QStringLiteral("A"), "60", 1);
    ChargeForm f = walkInForm(QStringLiteral("BL0001"));
    const ChargePlan plan = TC::prepareSave(server(), local(), f);
    // prepareSave writes the walk-in's values into the form: no balance, and discount 10, which is
    // full price. The save has to be given this same form.
    EXPECT_EQ(f.balance, QStringLiteral("0"));
    EXPECT_EQ(f.discount, QStringLiteral("10"));
    const ChargeResult r = TC::save(server(), local(), plan, f, context());
    EXPECT_EQ(r.templateName, QStringLiteral("sdgckw_fy.rmf"));
    EXPECT_EQ(r.closingMessage, QStringLiteral("本次消费金额为:60.00\n\n消费成功!:"));
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("A")), 9);
    EXPECT_EQ(balanceOf(QStringLiteral("0000")), Money());

    Query h(server(), QStringLiteral("select * from xhpzhhz"));
    h.exec();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.money("yye"), Money());
    EXPECT_EQ(h.money("xye"), Money());
    EXPECT_EQ(h.text("sfcsk"), QStringLiteral("否"));
    EXPECT_EQ(h.text("klx"), QStringLiteral("无卡会员"));
    // Fields that a walk-in charge does not fill are stored as null, which is tested here because
    // reading them as text could not tell null from empty.
    EXPECT_TRUE(h.isNull("ysxm"));
    EXPECT_TRUE(h.isNull("bzsm"));
    Query k(local(), QStringLiteral("select skfs, fkfs from tb_khb"));
    k.exec();
    ASSERT_TRUE(k.next());
    EXPECT_EQ(k.text("skfs"), QStringLiteral("无卡会员"));
    // The document is built from the template together with the receipt rows the save just left on
    // the workstation, so the template is installed first.
    installTemplate(r.templateName);
    EXPECT_TRUE(TreatmentReceipt::document(local(), r.templateName).has_value());
}

TEST_F(TreatmentChargeTest, RefusalsComeBeforeAnyWrite)
{
    addCard(Card, QStringLiteral("金卡"), "500", false);
    // Each case spoils one thing in an otherwise valid form. The unknown card also gets a matching
    // look-up, or it would be refused as changed since the look-up. The work table stays empty
    // throughout, so the other messages also show that their checks come before the one for
    // missing lines.
    struct {
        void (*change)(ChargeForm &);
        const char *message;
    } cases[] = {
        {[](ChargeForm &f) { f.branch.clear(); }, "分店名称不能为空！"},
        {[](ChargeForm &f) { f.branch = QStringLiteral("所有"); }, "分店名称不能为所有！"},
        {[](ChargeForm &f) { f.memberType.clear(); }, "卡类型不能为空！"},
        {[](ChargeForm &f) { f.card.clear(); }, "会员卡号不能为空！"},
        {[](ChargeForm &f) { f.discount.clear(); }, "会员卡折扣不能为空！"},
        {[](ChargeForm &f) { f.technicianNumber.clear(); }, "技师编号不能为空！"},
        {[](ChargeForm &f) { f.card = QStringLiteral("7777"), f.lookedUp = {f.card, std::nullopt}; }, "会员卡不存在，不能消费！"},
        {[](ChargeForm &f) { f.memberType = TC::walkInType(), f.card.clear(); }, "会员卡号或病历编号 不能为空！"},
        {[](ChargeForm &) {}, "请先添加消费明细！"}, // the work table is empty
    };
    for (const auto &c : cases) {
        ChargeForm f = memberForm(Card, QStringLiteral("金卡"));
        c.change(f);
        EXPECT_EQ(refusalOf(f), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(count(QStringLiteral("xhpzh")), 0);
    EXPECT_EQ(balanceOf(Card), cash("500"));
}

// The screen looked up 8001 (金卡, no password); what the save finds is
// something else. Nothing is written, and the password card is never charged
// under another card's rules.
TEST_F(TreatmentChargeTest, ChargeActsOnlyOnTheCardAsLookedUp)
{
    // The password type is used by card 9002. If the save went by the number in the box under the
    // rules of card 8001, it would charge that card without asking, which is what these cases rule
    // out.
    addType(QStringLiteral("密码卡"), 0, true);
    addType(QStringLiteral("钻石卡"), 10);
    // The refusal says what changed: the number, the type or the discount.
    const char *number = "会员卡号已改动，请先查询！";
    const char *gold = "此卡的会员类型已改为“金卡”，请重新查询此卡！";
    // A case changes either the form before prepareSave or the stored card after it. The second
    // kind passes the first checks, so the refusal can only come from the save reading the card
    // again.
    struct {
        const char *what;
        void (*form)(ChargeForm &);
        void (*meanwhile)(db::Database &); // after the checks, before the save's transaction
        const char *refusal;
    } cases[] = {
        {"box typed over, nothing looked up", [](ChargeForm &f) { f.card = QStringLiteral("9002"), f.lookedUp = {}; }, nullptr, number},
        {"box names another card than the look-up", [](ChargeForm &f) { f.card = QStringLiteral("9002"); }, nullptr, number},
        {"walk-in road on a member card", [](ChargeForm &f) { f.memberType = TC::walkInType(); }, nullptr, gold},
        {"type shown is not the stored one", [](ChargeForm &f) { f.memberType = QStringLiteral("钻石卡"); }, nullptr, gold},
        {"discount shown is not the stored one", [](ChargeForm &f) { f.discount = QStringLiteral("9"); }, nullptr,
         "此卡的折扣已改为8，请重新查询此卡！"},
        {"type renamed elsewhere before the save", nullptr,
         [](db::Database &db) { Query(db, QStringLiteral("update fkb set klx = '钻石卡' where khkh = '8001'")).exec(); },
         "此卡的会员类型已改为“钻石卡”，请重新查询此卡！"},
        {"discount changed elsewhere before the save", nullptr,
         [](db::Database &db) { Query(db, QStringLiteral("update fkb set kzk = 7 where khkh = '8001'")).exec(); },
         "此卡的折扣已改为7，请重新查询此卡！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both cards are created anew for each case, because the later cases rewrite the stored
        // type or discount of card 8001.
        Query(server(), QStringLiteral("delete from fkb where khkh in ('8001', '9002')")).exec();
        addCard(Card, QStringLiteral("金卡"), "500", false);
        addCard(QStringLiteral("9002"), QStringLiteral("密码卡"), "300", false, QStringLiteral("1234"));
        TreatmentWorkTable(local()).clear();
        line(QStringLiteral("X"), "60", 1, 10, QStringLiteral("否"));
        ChargeForm f = memberForm(Card, QStringLiteral("金卡"));
        if (c.form) c.form(f);
        QString refusal;
        try {
            const ChargePlan plan = TC::prepareSave(server(), local(), f);
            // Reached just in the cases where prepareSave accepts the form: the plan was made for
            // the card without a password.
            EXPECT_FALSE(plan.needsPassword);
            if (c.meanwhile) c.meanwhile(server());
            TC::save(server(), local(), plan, f, context());
        } catch (const ChargeRefused &e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(count(QStringLiteral("xhpzh")), 0);
        EXPECT_EQ(count(QStringLiteral("xhpzhhz")), 0);
        EXPECT_EQ(balanceOf(Card), cash("500"));
        EXPECT_EQ(balanceOf(QStringLiteral("9002")), cash("300"));
        // The line stays in the work table, so the operator can look the card up again and save
        // without retyping it.
        EXPECT_EQ(count(QStringLiteral("xhmxlsb")), 1);
    }
}

// A type renamed or a discount pushed to the cards since the look-up: the
// refusal names which of them changed, and to look the card up again.
TEST_F(TreatmentChargeTest, ARenameOrADiscountPushSaysWhatChanged)
{
    addCard(Card, QStringLiteral("金卡"), "500", false);
    line(QStringLiteral("X"), "60", 1, 10, QStringLiteral("否"));
    // Saving the type alone is one step and carrying its discount to the cards is another. Both
    // are needed before the card row differs from the form's discount of 8. An empty result from
    // save means it succeeded.
    MemberType gold = *MemberTypes::find(server(), QStringLiteral("金卡"));
    gold.Zk = 7.0;
    ASSERT_FALSE(MemberTypes::save(server(), gold).has_value());
    MemberTypes::pushDiscountsToCards(server());
    EXPECT_EQ(refusalOf(memberForm(Card, QStringLiteral("金卡"))), QStringLiteral("此卡的折扣已改为7，请重新查询此卡！"));

    // Loaded again so that the starting record of the rename already holds the discount of 7 saved
    // above. The other form of save takes the record as loaded and the record as wanted.
    const MemberType loaded = *MemberTypes::find(server(), QStringLiteral("金卡"));
    MemberType renamed = loaded;
    renamed.Klx = QStringLiteral("至尊卡");
    ASSERT_FALSE(MemberTypes::save(server(), loaded, renamed).has_value());
    ChargeForm f = memberForm(Card, QStringLiteral("金卡"));
    // With the discount brought up to date, the type is the one remaining difference, so the
    // refusal must name it. No push is called here: the rename itself has to reach the card.
    f.discount = QStringLiteral("7");
    EXPECT_EQ(refusalOf(f), QStringLiteral("此卡的会员类型已改为“至尊卡”，请重新查询此卡！"));
    EXPECT_EQ(count(QStringLiteral("xhpzh")), 0);
    EXPECT_EQ(balanceOf(Card), cash("500"));
}

// A line that takes the discount is charged only at the card's rate: priced
// under another, the save refuses it by name, also when the checks before it
// were passed by. An item without discount costs the same at any rate; an
// amount typed by hand stands at the rate it was typed under.
TEST_F(TreatmentChargeTest, ASaveRefusesALinePricedUnderAnotherRateThanTheCards)
{
    addCard(Card, QStringLiteral("金卡"), "500", false);
    // Adds the line straight to the work table, because the cases need a net amount and a rate
    // chosen independently, even where they do not agree.
    const auto add = [this](const char *name, const char *net, double rate, const char *discountable) {
        TreatmentLine l;
        l.spbh = QStringLiteral("X");
        l.xmmc = QString::fromUtf8(name);
        l.dj = l.xhje = cash("100");
        l.sl = 1;
        l.yhhje = cash(net);
        l.yhl = rate;
        l.sfzk = QString::fromUtf8(discountable);
        l.sfkc = QStringLiteral("否");
        TreatmentWorkTable(local()).add(l);
    };
    // Whether an amount was typed by hand is told by recomputing it: 100 at rate 9 gives 90, so 90
    // counts as computed and 85 as typed. The two get different refusals, since a computed line
    // can be priced again by a look-up while a typed one has to be removed and added anew.
    struct {
        const char *what, *net;
        double rate;
        const char *discountable, *refusal;
    } cases[] = {
        {"discounted at another rate", "90", 9, "是", "消费项目“推拿”是按折扣9计算的，此卡折扣为8，请重新查询此卡！"},
        {"typed by hand at another rate", "85", 9, "是",
         "消费项目“推拿”的优惠后金额是按折扣9手工输入的，此卡折扣为8，请删除此项目后重新添加！"},
        {"no discount, at another rate", "100", 9, "否", ""},
        {"discounted at the card's rate", "80", 8, "是", ""},
        {"typed by hand at the card's rate", "75", 8, "是", ""},
    };
    // The card is kept over the cases and each accepted charge is deducted here: 500, then 400
    // after the line without discount, 320 after the 80, and 245 after the 75.
    Money balance = cash("500");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TreatmentWorkTable(local()).clear();
        add("推拿", c.net, c.rate, c.discountable);
        ChargeForm f = memberForm(Card, QStringLiteral("金卡"));
        EXPECT_EQ(refusalOf(f), QString::fromUtf8(c.refusal));
        // The save itself, without the checks before it.
        if (c.refusal[0]) {
            // A plan made by hand skips prepareSave, so the refusal has to come from the save's
            // own check. The refused line is still in the work table, so the save sees the same
            // data.
            ChargePlan plan;
            plan.road = ChargeRoad::Member;
            EXPECT_THROW(TC::save(server(), local(), plan, f, context()), ChargeRefused);
        } else {
            balance = balance - cash(c.net);
        }
        EXPECT_EQ(balanceOf(Card), balance);
    }
}

// A look-up computes again the lines computed under another rate; an amount
// typed by hand keeps its figure and its rate, and is named.
TEST_F(TreatmentChargeTest, RepricingTakesTheComputedLinesToTheNewRate)
{
    // The three lines cover a computed amount (80 is 100 at rate 8), an item without discount, and
    // a typed amount (70, where rate 8 would give 80). Repricing at 9 moves the first to 90, gives
    // the second the new rate at the same 100, and leaves the third alone.
    TreatmentWorkTable work(local());
    const auto add = [&](const char *name, const char *net, const char *discountable) {
        TreatmentLine l;
        l.xmmc = QString::fromUtf8(name);
        l.dj = cash("50");
        l.sl = 2;
        l.xhje = cash("100");
        l.yhhje = cash(net);
        l.yhl = 8;
        l.sfzk = QString::fromUtf8(discountable);
        work.add(l);
    };
    add("推拿", "80", "是");
    add("药油", "100", "否");
    add("拔罐", "70", "是");
    TreatmentWorkTable::Repriced r = work.reprice(9);
    EXPECT_TRUE(r.amountsChanged);
    EXPECT_EQ(r.handTyped, QStringList{QStringLiteral("拔罐")});
    const QList<TreatmentLine> lines = work.lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].yhhje, cash("90"));
    EXPECT_EQ(lines[0].yhje, cash("10"));
    EXPECT_DOUBLE_EQ(lines[0].yhl, 9);
    EXPECT_EQ(lines[1].yhhje, cash("100"));
    EXPECT_DOUBLE_EQ(lines[1].yhl, 9);
    EXPECT_EQ(lines[2].yhhje, cash("70"));
    EXPECT_DOUBLE_EQ(lines[2].yhl, 8);

    // Repeating the same rate changes no amounts, yet the typed line is still named, because its
    // rate of 8 still differs from the one asked for.
    r = work.reprice(9);
    EXPECT_FALSE(r.amountsChanged);
    EXPECT_EQ(r.handTyped, QStringList{QStringLiteral("拔罐")});
    // Back at 8 the computed line returns to 80, which counts as a change. The typed line's rate
    // now matches, so it is no longer named.
    r = work.reprice(8);
    EXPECT_TRUE(r.amountsChanged);
    EXPECT_TRUE(r.handTyped.isEmpty());
}

// What the ledger says of the card is the stored row's, whatever the boxes held.
TEST_F(TreatmentChargeTest, LedgerTakesHolderAndTypeFromTheStoredCard)
{
    addType(QStringLiteral("密码卡"), 50, true);
    addCard(QStringLiteral("9002"), QStringLiteral("密码卡"), "300", false, QStringLiteral("1234"));
    line(QStringLiteral("X"), "60", 1, 10, QStringLiteral("否"));
    ChargeForm f = memberForm(QStringLiteral("9002"), QStringLiteral("密码卡"));
    // The box holds another holder's name than the stored card. Such a difference does not refuse
    // the charge, and the ledger has to ignore it.
    f.name = QStringLiteral("王二");
    const ChargePlan plan = TC::prepareSave(server(), local(), f);
    // The plan reports that a password is wanted. Checking it is a separate call,
    // verifyCardPassword, made between prepare and save.
    EXPECT_TRUE(plan.needsPassword);
    TC::save(server(), local(), plan, f, context());
    for (const char *table : {"xhpzh", "xhpzhhz"}) {
        Query q(server(), QStringLiteral("select khkh, khmc, klx from %1").arg(QLatin1String(table)));
        q.exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text("khmc"), QStringLiteral("李四")) << table;
        EXPECT_EQ(q.text("klx"), QStringLiteral("密码卡")) << table;
    }
    EXPECT_EQ(balanceOf(QStringLiteral("9002")), cash("240"));
    EXPECT_DOUBLE_EQ(pointsOf(QStringLiteral("9002")), 30); // the stored type's rate
}

// The rate is read with the save's other look-ups by the type shown; where
// the stored type differs from it by blanks, the stored one's rate counts.
TEST_F(TreatmentChargeTest, PointsFollowTheStoredTypeWhereTheShownOneDiffersByBlanks)
{
    // The two type names differ by a trailing blank and have different point rates. The form shows
    // the one without the blank while the card stores the other. The charge is accepted, and 60 ×
    // 20 / 100 gives 12 points where the shown type's rate would give 30.
    addType(QStringLiteral("银卡"), 50);
    addType(QStringLiteral("银卡 "), 20);
    addCard(QStringLiteral("9003"), QStringLiteral("银卡 "), "300", false);
    line(QStringLiteral("X"), "60", 1, 10, QStringLiteral("否"));
    saveMember(memberForm(QStringLiteral("9003"), QStringLiteral("银卡")));
    EXPECT_EQ(balanceOf(QStringLiteral("9003")), cash("240"));
    EXPECT_DOUBLE_EQ(pointsOf(QStringLiteral("9003")), 12);
}

// Covers a wrong password, none given, the right one, and a card with no password stored. In the
// last case an empty entry must not count as a match.
TEST_F(TreatmentChargeTest, CardPasswordIsVerifiedAgainstItsHash)
{
    addType(QStringLiteral("密码卡"), 0, true);
    addCard(Card, QStringLiteral("密码卡"), "100", false, QStringLiteral("6543"));
    line(QStringLiteral("X"), "10", 1, 10, QStringLiteral("否"));
    ChargeForm f = memberForm(Card, QStringLiteral("密码卡"));
    EXPECT_TRUE(TC::prepareSave(server(), local(), f).needsPassword);

    EXPECT_THROW(TC::verifyCardPassword(server(), Card, QStringLiteral("1234")), ChargeRefused);
    EXPECT_THROW(TC::verifyCardPassword(server(), Card, QString()), ChargeRefused);
    EXPECT_NO_THROW(TC::verifyCardPassword(server(), Card, QStringLiteral("6543")));
    addCard(QStringLiteral("8002"), QStringLiteral("密码卡"), "100", false); // no password stored
    EXPECT_THROW(TC::verifyCardPassword(server(), QStringLiteral("8002"), QString()), ChargeRefused);
}

TEST_F(TreatmentChargeTest, BalanceSpentElsewhereAfterTheCheckRefusesWholeCharge)
{
    // The plan is made while the card holds 100, enough for the line of 80. The balance then drops
    // to 50, so the save must decide on the balance stored at that moment and not on the plan.
    addCard(Card, QStringLiteral("金卡"), "100", false);
    addGoods(QStringLiteral("A"), QStringLiteral("分店1"), QStringLiteral("是"), 10);
    line(QStringLiteral("A"), "80", 1);
    ChargeForm f = memberForm(Card, QStringLiteral("金卡"));
    const ChargePlan plan = TC::prepareSave(server(), local(), f);
    // Another workstation charges the card meanwhile.
    Query(server(), QStringLiteral("update fkb set ye = 50 where khkh = :k")).bind("k", Card).exec();
    try {
        TC::save(server(), local(), plan, f, context());
        // FAIL ends the test by returning, not by throwing, so the handler below cannot mistake it
        // for a refusal.
        FAIL() << "charged below zero";
    } catch (const ChargeRefused &e) {
        EXPECT_EQ(e.message(), QStringLiteral("余额不足(请先充值)，不能消费"));
    }
    EXPECT_EQ(balanceOf(Card), cash("50"));
    // Neither stock nor line rows may show any trace of the refused charge: it is booked whole or
    // not at all.
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("A")), 10);
    EXPECT_EQ(count(QStringLiteral("xhpzh")), 0);
    EXPECT_EQ(count(QStringLiteral("xhmxlsb")), 1);
}

TEST_F(TreatmentChargeTest, DatabaseErrorMidSaveLeavesNothingBehind)
{
    addCard(Card, QStringLiteral("金卡"), "500", false);
    addGoods(QStringLiteral("A"), QStringLiteral("分店1"), QStringLiteral("是"), 10);
    line(QStringLiteral("A"), "80", 1);
    ChargeForm f = memberForm(Card, QStringLiteral("金卡"));
    const ChargePlan plan = TC::prepareSave(server(), local(), f);
    {
        // The guard is installed after prepareSave and removed at the end of this block, so it
        // affects the save alone and the checks below run without it.
        VoucherRowRefused refused;
        EXPECT_ANY_THROW(TC::save(server(), local(), plan, f, context()));
    }
    // Lines and stock had already been written when the voucher row was refused, so the unchanged
    // values below show that the server transaction was rolled back as a whole.
    EXPECT_EQ(balanceOf(Card), cash("500"));
    EXPECT_DOUBLE_EQ(pointsOf(Card), 0);
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("A")), 10);
    EXPECT_EQ(count(QStringLiteral("xhpzh")), 0);
    EXPECT_EQ(count(QStringLiteral("xhmxlsb")), 1);
}

TEST_F(TreatmentChargeTest, ALostCardOrANegativeLineIsRefusedInsideTheSave)
{
    struct Case {
        const char *name;
        // A std::function is needed here because these lambdas capture the fixture to reach its
        // databases, which a plain function pointer cannot do.
        std::function<void()> meanwhile; // after the checks of the screen passed
        const char *refusal;
    };
    const Case cases[] = {
        {"reported lost", [&] { Query(server(), QStringLiteral("insert into gsb(khkh, gsflag) values(:k, 'Y')")).bind("k", Card).exec(); },
         "此卡已挂失不能消费！"},
        // A line whose amount reached the work table past the screen's check.
        {"negative amount",
         [&] {
             line(QStringLiteral("X"), "100", 1, 10, QStringLiteral("否"));
             Query(local(), QStringLiteral("update xhmxlsb set yhhje = -50 where spbh = 'X'")).exec();
         },
         "消费明细的金额不能为负数！退款请用冲正。"},
        {"negative price", [&] { line(QStringLiteral("X"), "-500", 1, 10, QStringLiteral("否")); },
         "消费明细的单价和数量不能为负数！退款请用冲正。"},
        {"negative quantity", [&] { line(QStringLiteral("X"), "100", -5, 10, QStringLiteral("否")); },
         "消费明细的单价和数量不能为负数！退款请用冲正。"},
    };
    for (const Case &c : cases) {
        Query(server(), QStringLiteral("delete from fkb where khkh = :k")).bind("k", Card).exec();
        // A loss report left behind would refuse the cases that follow for the wrong reason.
        Query(server(), QStringLiteral("delete from gsb")).exec();
        TreatmentWorkTable(local()).clear();
        addCard(Card, QStringLiteral("金卡"), "10", false);
        // This harmless line lets prepareSave pass. What is added afterwards is then seen by the
        // save alone, which reads the work table again.
        line(QStringLiteral("A"), "1", 1, 10, QStringLiteral("否"));
        ChargeForm f = memberForm(Card, QStringLiteral("金卡"));
        const ChargePlan plan = TC::prepareSave(server(), local(), f);
        c.meanwhile();
        try {
            TC::save(server(), local(), plan, f, context());
            // Records the failure without ending the test, so the remaining cases still run and
            // each reports under its own name.
            ADD_FAILURE() << c.name << ": charged";
        } catch (const ChargeRefused &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal)) << c.name;
        }
        // Without the refusal a negative amount would credit the card: 1 and -50 come to -49,
        // which would raise the balance from 10 to 59.
        EXPECT_EQ(balanceOf(Card), cash("10")) << c.name;
        EXPECT_EQ(count(QStringLiteral("xhpzh")), 0) << c.name;
    }
    // The screen's checks refuse a negative line already.
    EXPECT_EQ(refusalOf(memberForm(Card, QStringLiteral("金卡"))), QStringLiteral("消费明细的单价和数量不能为负数！退款请用冲正。"));
}

// Once the server has committed, a failure on the workstation must not look like a failed save, or
// the operator would charge again. The result therefore comes back normally with a notice, and a
// second attempt is recognised as already booked.
TEST_F(TreatmentChargeTest, ASaveWhoseLocalClearingFailedIsReportedSavedAndNeverChargedTwice)
{
    struct Case {
        bool reversal;
        const char *notice;
        const char *balanceAfter;
    };
    const Case cases[] = {{false, "消费已保存（单号：%1），但本机数据未能更新：", "70"},
                          {true, "冲正已保存（单号：%1），但本机数据未能更新：", "130"}};
    for (const Case &c : cases) {
        startOver();
        // A reversal may take back no more than was charged, so an earlier charge must be on
        // record. It has to come after startOver, which deletes the vouchers. The helper leaves
        // the balance alone, so giving back 30 brings the card from 100 to 130.
        if (c.reversal) chargedBefore(Card, "30");
        line(QStringLiteral("A"), "30", 1, 10, QStringLiteral("否"));
        // The workstation's own file refuses the step after the commit (a full disk, say).
        refuseClearingLines();
        // Builds a new form and a new plan on each call, as an operator saving again would. The
        // second call therefore shares nothing with the first but the lines still in the work
        // table.
        auto book = [&] {
            ChargeForm f = memberForm(Card, QStringLiteral("金卡"));
            if (!c.reversal) {
                const ChargePlan plan = TC::prepareSave(server(), local(), f);
                return TC::save(server(), local(), plan, f, context());
            }
            const ChargePlan plan = TC::prepareReversal(server(), f);
            return TC::reverse(server(), local(), plan, f, context());
        };

        const ChargeResult first = book();
        EXPECT_TRUE(first.notice.startsWith(QString::fromUtf8(c.notice).arg(first.number))) << first.notice.toStdString();
        // The notice ends with the program's general text for this kind of error, not with the
        // text raised by the trigger.
        EXPECT_TRUE(first.notice.endsWith(db::DbError::messageFor(db::DbError::Kind::Constraint))) << first.notice.toStdString();
        EXPECT_EQ(balanceOf(Card), cash(c.balanceAfter));
        EXPECT_EQ(count(QStringLiteral("xhmxlsb")), 1);

        // The lines are still there; saving them again books nothing.
        try {
            book();
            ADD_FAILURE() << "booked twice";
        } catch (const ChargeAlreadySaved &e) {
            // The exception carries the number of the first booking, so the operator can be shown
            // which voucher the lines already belong to.
            EXPECT_EQ(e.number(), first.number);
            EXPECT_EQ(e.message(), QStringLiteral("这笔消费已经保存过了（单号：%1），不能重复保存！").arg(first.number));
        }
        EXPECT_EQ(balanceOf(Card), cash(c.balanceAfter));
        Query vouchers(server(), QStringLiteral("select count(*) from xhpzhhz where khkh = :k"));
        vouchers.bind("k", Card).exec();
        // The reversal case counts two vouchers: the earlier charge and the one reversal.
        EXPECT_EQ(db::scalarInt(vouchers), c.reversal ? 2 : 1);
    }
}

// The workstation's step is written while the server commits and kept only
// when the commit holds: a refused commit leaves the lines to save again.
TEST_F(TreatmentChargeTest, ACommitTheServerRefusesLeavesTheWorkstationAsItWas)
{
    addCard(Card, QStringLiteral("金卡"), "100", false);
    line(QStringLiteral("A"), "30", 1, 10, QStringLiteral("否"));
    // A reference checked only at the commit, which it refuses.
    Query(server(), QStringLiteral("create table t_owner(id integer primary key)")).exec();
    // Because the reference is deferred, the insert itself passes although t_owner has no row 1,
    // and the violation appears at commit. The trigger places that insert inside the save's own
    // transaction.
    Query(server(), QStringLiteral("create table t_owned(owner integer references t_owner(id) deferrable initially deferred)"))
        .exec();
    // PostgreSQL runs a trigger through a separate function, while SQLite takes the statements in
    // the trigger itself.
    if (server().engine() == db::Engine::PostgreSQL) {
        Query(server(), QStringLiteral("create function t_refuse() returns trigger language plpgsql as "
                                       "'begin insert into t_owned(owner) values(1); return new; end'"))
            .exec();
        Query(server(), QStringLiteral("create trigger t_refuse after insert on xhpzhhz for each row execute function t_refuse()"))
            .exec();
    } else {
        Query(server(), QStringLiteral("create trigger t_refuse after insert on xhpzhhz "
                                       "begin insert into t_owned(owner) values(1); end"))
            .exec();
    }
    // Here nothing was booked, so the error is passed on as an exception, unlike a failure on the
    // workstation after the commit, which becomes a notice.
    EXPECT_THROW(saveMember(memberForm(Card, QStringLiteral("金卡"))), db::DbError);
    EXPECT_EQ(balanceOf(Card), cash("100"));
    EXPECT_EQ(count(QStringLiteral("xhmxlsb")), 1);
    EXPECT_EQ(count(QStringLiteral("tb_khb")), 0);
    EXPECT_EQ(count(QStringLiteral("tb_mxb")), 0);
    // The save lowers this setting for its own step, so the refused path has to restore it as
    // well.
    EXPECT_EQ(localSafetyLevel(), 2);

    // PostgreSQL needs the table named when a trigger is dropped; SQLite does not accept that
    // part.
    Query(server(), QStringLiteral("drop trigger t_refuse") +
                        (server().engine() == db::Engine::PostgreSQL ? QStringLiteral(" on xhpzhhz") : QString()))
        .exec();
    // The same lines can be saved now. The refused commit took its save key back with the voucher,
    // so they are not mistaken for lines already booked.
    const ChargeResult r = saveMember(memberForm(Card, QStringLiteral("金卡")));
    EXPECT_TRUE(r.notice.isEmpty()) << r.notice.toStdString();
    EXPECT_EQ(balanceOf(Card), cash("70"));
    EXPECT_EQ(count(QStringLiteral("xhmxlsb")), 0);
    EXPECT_EQ(count(QStringLiteral("tb_mxb")), 1);
}

// Lines an older program added carry no key, or not one key: before its
// booking the save gives them all the key it books, so a save again finds it.
TEST_F(TreatmentChargeTest, PendingLinesAllCarryTheKeyTheirBookingRecords)
{
    // Covers a key missing on either line, two different keys, and one shared key. If the lines
    // kept separate keys, a second save could look under a key the server never recorded and
    // charge the card again.
    const struct { const char *first, *second; } cases[] = {{"", "k2"}, {"k1", "k2"}, {"k2", ""}, {"k1", "k1"}};
    for (const auto &c : cases) {
        startOver();
        line(QStringLiteral("A"), "30", 1, 10, QStringLiteral("否"));
        line(QStringLiteral("B"), "20", 1, 10, QStringLiteral("否"));
        // Overwrites the keys the lines received when they were added, to imitate lines with other
        // keys or none.
        Query(local(), QStringLiteral("update xhmxlsb set savekey = case when spbh = 'A' then :a else :b end"))
            .bind("a", c.first)
            .bind("b", c.second)
            .exec();
        // The workstation's step fails: the lines stay, with their key.
        refuseClearingLines();
        const ChargeResult first = saveMember(memberForm(Card, QStringLiteral("金卡")));
        EXPECT_FALSE(first.notice.isEmpty()) << c.first << c.second;
        Query booked(server(), QStringLiteral("select savekey from xhpzhhz where xhpzh = :n"));
        booked.bind("n", first.number).exec();
        ASSERT_TRUE(booked.next());
        // Counts the lines whose key differs from the one booked. None may remain, including a
        // line that had a key of its own before.
        Query others(local(), QStringLiteral("select count(*) from xhmxlsb where savekey <> :k"));
        others.bind("k", booked.text("savekey")).exec();
        EXPECT_EQ(db::scalarInt(others), 0) << c.first << c.second;
        EXPECT_THROW(saveMember(memberForm(Card, QStringLiteral("金卡"))), ChargeAlreadySaved) << c.first << c.second;
        // The lines of 30 and 20 are charged once, leaving 50; a second booking would have left
        // nothing.
        EXPECT_EQ(balanceOf(Card), cash("50")) << c.first << c.second;
    }
}

// Lines are keyed as they are added: a save writes nothing on the workstation
// before its booking, and after it clears the lines and fills the receipt in
// one commit of the workstation's file. A receipt that cannot be written keeps
// the lines, which the next save finds booked.
TEST_F(TreatmentChargeTest, ASaveWritesTheWorkstationOnlyAfterItsBookingInOneCommit)
{
    addCard(Card, QStringLiteral("金卡"), "100", false);
    line(QStringLiteral("A"), "30", 1, 10, QStringLiteral("否"));
    line(QStringLiteral("B"), "20", 1, 10, QStringLiteral("否"));
    // Any update of the work table now fails. If the save had to write keys before its booking, it
    // would stop there, so reaching a booked voucher shows that it did not.
    Query(local(), QStringLiteral("create trigger keep before update on xhmxlsb begin select raise(abort, 'written'); end"))
        .exec();
    Query(local(), QStringLiteral("create trigger refuse before insert on tb_mxb begin select raise(abort, '磁盘已满'); end"))
        .exec();

    // Clearing the lines is not blocked here, just writing the receipt. That two lines remain
    // afterwards shows the clearing was undone along with the failed receipt.
    const ChargeResult first = saveMember(memberForm(Card, QStringLiteral("金卡")));
    EXPECT_TRUE(first.notice.startsWith(QStringLiteral("消费已保存（单号：%1），但本机数据未能更新：").arg(first.number)))
        << first.notice.toStdString();
    EXPECT_EQ(balanceOf(Card), cash("50"));
    EXPECT_EQ(count(QStringLiteral("xhmxlsb")), 2);
    try {
        saveMember(memberForm(Card, QStringLiteral("金卡")));
        ADD_FAILURE() << "booked twice";
    } catch (const ChargeAlreadySaved &e) {
        EXPECT_EQ(e.number(), first.number);
    }
    EXPECT_EQ(balanceOf(Card), cash("50"));
    EXPECT_EQ(localSafetyLevel(), 2);
}

TEST_F(TreatmentChargeTest, TwoWorkstationsChargingAtOnceTakeTwoVoucherNumbers)
{
    addGoods(QStringLiteral("A"), QStringLiteral("分店1"), QStringLiteral("是"), 10);
    addCard(Card, QStringLiteral("金卡"), "100", false);
    addCard(QStringLiteral("8002"), QStringLiteral("金卡"), "100", false);
    line(QStringLiteral("A"), "30", 1);
    // Form and context are built here beforehand, so the functions run by the other workstation
    // work solely on the databases handed to them and not on this test's connections.
    const ChargeForm theirForm = memberForm(QStringLiteral("8002"), QStringLiteral("金卡"));
    const ChargeContext ctx = context();
    OtherWorkstation other(server().params(), folder->path());
    ChargeResult theirs;
    QString mine;
    {
        // This workstation's charge is written but not committed while the other one charges.
        db::Transaction held(server());
        // The save's own transaction runs inside the held one, so its writes stay uncommitted
        // until the outer commit. The first voucher number is thus taken but not yet visible to
        // others.
        mine = saveMember(memberForm(Card, QStringLiteral("金卡"))).number;
        other.run(
            [&](db::Database &, db::Database &l) {
                TreatmentLine t;
                t.spbh = QStringLiteral("A");
                t.dj = t.xhje = t.yhhje = cash("30");
                t.sl = 1;
                t.fdmc = QStringLiteral("分店1");
                t.sfkc = QStringLiteral("是");
                TreatmentWorkTable(l).add(t);
            },
            [&](db::Database &s, db::Database &l) {
                // Copied because prepareSave may alter the form it is given.
                ChargeForm f = theirForm;
                const ChargePlan plan = TC::prepareSave(s, l, f);
                theirs = TC::save(s, l, plan, f, ctx);
            });
        // Waiting until the other save is really blocked proves that the two overlap. Committing
        // earlier could let them run one after the other, and the test would pass without testing
        // anything.
        other.waitUntilBlocked(server());
        held.commit();
    }
    // The other workstation must have finished before theirs is read. An empty text means it ended
    // without an error.
    ASSERT_EQ(other.finish(), QString());
    EXPECT_EQ(mine, Number1);
    EXPECT_EQ(theirs.number, QStringLiteral("DZ26121400100002"));
    EXPECT_EQ(balanceOf(Card), cash("70"));
    EXPECT_EQ(balanceOf(QStringLiteral("8002")), cash("70"));
    // Both sales of A are counted, 10 - 1 - 1, so neither workstation overwrote the other's stock.
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("A")), 8);
}

TEST_F(TreatmentChargeTest, ZeroGrossVoucherIsStoredAsReversalState)
{
    addCard(Card, QStringLiteral("金卡"), "500", false);
    // A price of 0 makes the gross 0. The state follows from the amount, not from the method
    // called: a positive gross is stored as a normal charge, while this one gets the state of a
    // reversal although it went through save.
    line(QStringLiteral("X"), "0", 1, 10, QStringLiteral("否"));
    saveMember(memberForm(Card, QStringLiteral("金卡")));
    Query h(server(), QStringLiteral("select xhzt from xhpzhhz"));
    h.exec();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.text("xhzt"), QStringLiteral("冲正消费"));
}

// Keeps charge and reversal side by side, since a reversal is limited by what the card was charged
// before.
class TreatmentReversalTest : public ChargeTest {
protected:
    ChargeResult save(ChargeForm f)
    {
        const ChargePlan plan = TC::prepareSave(server(), local(), f);
        return TC::save(server(), local(), plan, f, context());
    }
    ChargeResult reverse(ChargeForm f)
    {
        // The branch check is a call of its own in this sequence, made before the plan is
        // prepared. The form is a copy, so changes to it do not reach the caller.
        TC::checkBranch(f);
        const ChargePlan plan = TC::prepareReversal(server(), f);
        return TC::reverse(server(), local(), plan, f, context());
    }
};

TEST_F(TreatmentReversalTest, StoredValueReversalRefundsReturnsStockAndReopensAppointment)
{
    addCard(Card, QStringLiteral("金卡"), "50", false);
    // Puts a charge of 100 on record, which is the most the reversal below may give back.
    chargedBefore(Card, "100");
    Query(server(), QStringLiteral("update fkb set kdhzjf = 20 where khkh = :k")).bind("k", Card).exec();
    addGoods(QStringLiteral("A"), QStringLiteral("分店1"), QStringLiteral("是"), 10);
    addAppointment(QStringLiteral("YY1"), Card);
    // Marked as settled first, so that the change back to open can be seen.
    Query(server(), QStringLiteral("update x_yyb set sfjs = :s")).bind("s", QStringLiteral("是")).exec();
    line(QStringLiteral("A"), "50", 2); // 100
    ChargeForm f = memberForm(Card, QStringLiteral("金卡"));
    f.appointment = QStringLiteral("YY1");

    const ChargeResult r = reverse(f);
    EXPECT_EQ(r.number, Number1);
    EXPECT_EQ(balanceOf(Card), cash("150"));
    // The reversal takes back the points for 100 at rate 10, so 20 becomes 10.
    EXPECT_DOUBLE_EQ(pointsOf(Card), 10);
    EXPECT_DOUBLE_EQ(stockOf(QStringLiteral("A")), 12);
    EXPECT_EQ(appointmentState(QStringLiteral("YY1")), QStringLiteral("否"));
    EXPECT_EQ(count(QStringLiteral("xhmxlsb")), 0);

    // The visit count of -1 picks out the reversal, since the earlier charge is in the same table.
    Query h(server(), QStringLiteral("select * from xhpzhhz where cs = -1"));
    h.exec();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.money("yye"), cash("50"));
    EXPECT_EQ(h.money("xye"), cash("150"));
    // Amounts are stored negated, yet the balance before and after are the card's real ones, 50
    // and 150.
    EXPECT_EQ(h.money("yhhje"), cash("-100"));
    EXPECT_EQ(h.money("xhje"), cash("-100"));
    EXPECT_EQ(h.text("xhzt"), QStringLiteral("冲正消费"));
    EXPECT_EQ(h.integer("cs"), -1);
    EXPECT_EQ(h.text("ysxm"), QStringLiteral("张三丰"));
    EXPECT_TRUE(h.isNull("bzsm"));
    Query l(server(), QStringLiteral("select * from xhpzh"));
    l.exec();
    ASSERT_TRUE(l.next());
    // Quantity is negated too, which is how 2 pieces return to stock. Unlike those of a charge,
    // these line rows carry zero balances and no unit.
    EXPECT_DOUBLE_EQ(l.real("sl"), -2);
    EXPECT_EQ(l.money("yye"), Money());
    EXPECT_EQ(l.money("xye"), Money());
    EXPECT_EQ(l.text("sfkc"), QStringLiteral("是"));
    EXPECT_TRUE(l.isNull("dw"));
}

TEST_F(TreatmentReversalTest, CountCardGetsOneVisitBackWalkInNothing)
{
    addCard(Card, QStringLiteral("金卡"), "0", true);
    chargedBefore(Card, "90");
    // Three lines of 30 match the 90 charged before. They still give back a single visit, taking
    // the card from 0 to 1.
    for (int i = 0; i < 3; ++i) line(QStringLiteral("X"), "30", 1, 10, QStringLiteral("否"));
    reverse(memberForm(Card, QStringLiteral("金卡")));
    EXPECT_EQ(balanceOf(Card), cash("1"));

    line(QStringLiteral("X"), "30", 1, 10, QStringLiteral("否"));
    ChargeForm w = walkInForm(QStringLiteral("0000"));
    // In a charge prepareSave sets this value for a walk-in; for the reversal the test fills it in
    // itself.
    w.discount = QStringLiteral("10");
    reverse(w);
    // Sorting by iid puts the member's reversal first and the walk-in's second, as the checks
    // below expect.
    Query h(server(), QStringLiteral("select cs, xye, sfcsk from xhpzhhz where cs = -1 order by iid"));
    h.exec();
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.integer("cs"), -1);
    EXPECT_EQ(h.money("xye"), cash("1"));
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.money("xye"), Money());
    EXPECT_EQ(h.text("sfcsk"), QStringLiteral("否"));
    EXPECT_EQ(balanceOf(QStringLiteral("0000")), Money());
}

// A reversal books its lines with the sign turned. That must not leak into the work table when the
// server refuses, or a second attempt would start from negative amounts.
TEST_F(TreatmentReversalTest, FailedReversalKeepsTheLinesAsEntered)
{
    addCard(Card, QStringLiteral("金卡"), "50", false);
    chargedBefore(Card, "30");
    line(QStringLiteral("X"), "30", 1, 10, QStringLiteral("否"));
    {
        VoucherRowRefused refused;
        EXPECT_ANY_THROW(reverse(memberForm(Card, QStringLiteral("金卡"))));
    }
    const QList<TreatmentLine> lines = TreatmentWorkTable(local()).lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].xhje, cash("30")); // not negated
    EXPECT_EQ(balanceOf(Card), cash("50"));
}

// A reversal names no voucher: it records no more than the card's own
// treatment charges were charged and not yet given back, and takes back no
// more points than they earned, each charge's points rounded as it earned them.
TEST_F(TreatmentReversalTest, AReversalTakesBackNoMoreThanTheCardsChargesBookedAndEarned)
{
    struct Case {
        const char *what;
        const char *card;
        bool countCard;
        // Each entry becomes a voucher of its own, so its points are rounded separately, while the
        // entries of the reversal are lines of one voucher.
        QList<const char *> charged;  // one charge of one line each, at the card's discount 8
        QList<const char *> reversed; // the lines of one reversal
        bool refused;
        double points; // on the card afterwards
    };
    // With C1, lines of 100 and 50 come to 120 net against 80 charged, so the reversal is refused.
    // With C3, two charges of 25 earned 2 points each. The reversal's gross of 50 would by itself
    // mean 5, but it takes back just the 4 earned and leaves 0, not -1.
    const Case cases[] = {
        {"count card, more lines than it was charged", "C1", true, {"100"}, {"100", "50"}, true, 10},
        {"count card, the lines it was charged", "C2", true, {"100"}, {"100"}, false, 0},
        {"points rounded per charge", "C3", false, {"25", "25"}, {"25", "25"}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString card = QString::fromLatin1(c.card);
        addCard(card, QStringLiteral("金卡"), c.countCard ? "5" : "500", c.countCard);
        for (const char *price : c.charged) {
            line(QStringLiteral("X"), price, 1, 8, QStringLiteral("否"));
            save(memberForm(card, QStringLiteral("金卡")));
        }
        // Taken after the charges and before the reversal, so a refusal can be shown to have
        // changed neither balance nor points.
        const Money balance = balanceOf(card);
        const double points = pointsOf(card);
        for (const char *price : c.reversed) line(QStringLiteral("X"), price, 1, 8, QStringLiteral("否"));
        QString refusal;
        try {
            reverse(memberForm(card, QStringLiteral("金卡")));
        } catch (const ChargeRefused &e) {
            refusal = e.message();
            // A refused reversal keeps its lines, which would otherwise be added to the next
            // card's charge.
            TreatmentWorkTable(local()).clear();
        }
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << refusal.toStdString();
        EXPECT_DOUBLE_EQ(pointsOf(card), c.refused ? points : c.points);
        if (c.refused) EXPECT_EQ(balanceOf(card), balance);
        // Adds up charges and reversals of the card, the latter being negative. The sum may reach
        // 0 but not fall below it: 80 remains for the refused case and 80 - 80 = 0 for C2.
        Query net(server(), QStringLiteral("select yhhje from xhpzhhz where khkh = :k"));
        net.bind("k", card).exec();
        Money left;
        while (net.next()) left += net.money("yhhje");
        EXPECT_FALSE(left.isNegative()) << left.toPlainString().toStdString();
    }
}
