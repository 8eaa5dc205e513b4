/*
 * Produces bills in the states that later screens work on, and wraps repayments and treatment
 * charges so that a test can compare a refusal as plain text. Bills go through the real checkout
 * first; owing ones are then made by rewriting the stored rows. The items, card type and credit
 * unit entered in SetUp are what the other helpers refer to by name or code. For a new charge,
 * treatment() must come before charge(), because it leaves the line on the local work table from
 * which the charge is prepared.
 */
#include "SettledBillFixture.h"

#include "clinic/TreatmentWorkTable.h"
#include "core/db/Query.h"
#include "members/CardHistory.h"
#include "settlement/PaymentMethod.h"

using db::Query;

void SettledBillTest::SetUp()
{
    // The base fixture is set up first, because the master data below is written through its
    // helpers.
    CheckoutTest::SetUp();
    item({.name = "鱼", .dl = "厨部", .price = "50", .discount = true, .stock = true, .commission = "2"});
    item({.name = "啤酒", .dl = "吧台", .price = "10", .points = true, .stock = true});
    memberType(QStringLiteral("金卡"), 8, 10);
    creditUnit(QStringLiteral("D01"), QStringLiteral("东方公司"), 9);
}

// The table number also makes the bill number, A1 giving XH-A1, so tests use a different table for
// each bill. Before any discount the lines come to 50 + 3 * 10 = 80.
QString SettledBillTest::settled(const QString &fjh, int method, const QString &card)
{
    chooseTable(fjh, QStringLiteral("XH-") + fjh);
    line(fjh, QStringLiteral("鱼"), 1);
    line(fjh, QStringLiteral("啤酒"), 3);
    CheckoutForm f = form(method);
    f.card = card;
    // The card's history is read before settling, so the form carries the state the cashier would
    // have seen.
    f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
    f.password = QStringLiteral("123");
    // The form takes code and name together, while the stored bill and the repayment form below
    // use just D01.
    if (method == PaymentMethod::CreditAccount) f.creditUnit = QStringLiteral("D01 东方公司");
    return settle(f).number;
}

// Settles in cash and then changes the rows, so the bill can carry a day of the test's choosing.
// Nothing else the cash settlement wrote is altered.
QString SettledBillTest::owed(RepaymentKind kind, const QString &fjh, const QDate &day)
{
    const QString n = settled(fjh);
    const QString method = kind == RepaymentKind::Debt ? QStringLiteral("欠款结帐") : QStringLiteral("签单");
    // A debt has its customer code emptied, while a credit bill is tied to unit D01.
    Query(server(), QStringLiteral("update ftxhhzb set jzfs = :m, djrq = :d, khkh = :k where reallsh = :n"))
        .bind(QStringLiteral("m"), method)
        .bind(QStringLiteral("d"), day)
        .bind(QStringLiteral("k"), kind == RepaymentKind::Debt ? QString() : QStringLiteral("D01"))
        .bind(QStringLiteral("n"), n)
        .exec();
    // The lines carry the payment method too, and have to agree with their header.
    Query(server(), QStringLiteral("update ftxhmxb set jzfs = :m where reallsh = :n"))
        .bind(QStringLiteral("m"), method)
        .bind(QStringLiteral("n"), n)
        .exec();
    return n;
}

RepaymentForm SettledBillTest::repayment(RepaymentKind kind, const QString &bill, int method, const char *discount)
{
    RepaymentForm f;
    f.kind = kind;
    f.workstation = ws;
    f.bill = bill;
    f.method = method;
    f.discount = QString::fromLatin1(discount);
    Query h(server(), QStringLiteral("select fjh, fjmc from ftxhhzb where reallsh = :n"));
    h.bind(QStringLiteral("n"), bill).exec();
    // For an unknown bill number the table fields stay empty and the form is still returned, so a
    // test can try such a bill.
    if (h.next()) {
        f.tableNumber = h.text(QStringLiteral("fjh"));
        f.tableName = h.text(QStringLiteral("fjmc"));
    }
    if (kind == RepaymentKind::CreditAccount) f.creditUnit = QStringLiteral("D01");
    f.password = QStringLiteral("123");
    return f;
}

QString SettledBillTest::repay(const RepaymentForm &f)
{
    try {
        Repayment::repay(server(), f, CheckoutContext::current());
    } catch (const CheckoutRefused &r) {
        // Just the refusal becomes a result. Another exception, such as a database error, passes
        // through and fails the test.
        return r.message();
    }
    return QString();
}

ChargeForm SettledBillTest::treatment(const QString &number)
{
    TreatmentWorkTable work(local());
    // Rows from an earlier call would otherwise be charged along with this one.
    work.clear();
    TreatmentLine l;
    l.spbh = QStringLiteral("TN");
    l.xmmc = QStringLiteral("推拿");
    l.dw = QStringLiteral("次");
    // With a quantity of 1, the price and both amounts are the same 30. A change to the quantity
    // has to change the amounts by hand, as nothing here multiplies them.
    l.dj = l.xhje = l.yhhje = *Money::parse(QStringLiteral("30"));
    l.sl = 1;
    l.fdmc = QStringLiteral("分店1");
    l.sfkc = QStringLiteral("否");
    work.add(l);
    ChargeForm f;
    f.card = number;
    // A snapshot of the card at this moment. Build a new form after a charge if the card's later
    // state matters.
    f.lookedUp = CardHistory::ofNumber(server(), number);
    f.memberType = QStringLiteral("金卡");
    f.discount = QStringLiteral("10");
    f.branch = QStringLiteral("分店1");
    f.technicianNumber = QStringLiteral("J01");
    f.technicianName = QStringLiteral("技师");
    return f;
}

QString SettledBillTest::charge(ChargeForm f, bool reversal)
{
    try {
        if (reversal) {
            // A reversal is planned from the server and the form alone, whereas a save also reads
            // the local work table. In both branches the plan must be carried out with the form it
            // was made from.
            const ChargePlan plan = TreatmentCharge::prepareReversal(server(), f);
            TreatmentCharge::reverse(server(), local(), plan, f, ChargeContext::current());
        } else {
            const ChargePlan plan = TreatmentCharge::prepareSave(server(), local(), f);
            TreatmentCharge::save(server(), local(), plan, f, ChargeContext::current());
        }
    } catch (const ChargeRefused &e) {
        // Empties the work table after a refusal, so that the refused line cannot slip into a
        // later charge.
        TreatmentWorkTable(local()).clear();
        return e.message();
    }
    return QString();
}
