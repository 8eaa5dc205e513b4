#include "SettledBillFixture.h"

#include "core/db/Query.h"
#include "settlement/BillPrint.h"
#include "settlement/PaymentMethod.h"
#include "settlement/Reopening.h"
#include "support/Literals.h"

using db::Query;
namespace PM = PaymentMethod;

namespace {

using AmountDue = SettledBillTest;

// A rate of 9 on 139.99 comes to 125.991: every method charges, stores,
// prints and is repaid or reopened at 125.99, as the card methods always were.
TEST_F(AmountDue, EveryMethodChargesToTheFen)
{
    item({.name = "套餐", .price = "139.99", .discount = true});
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
        if (c.method == PM::Cash) {
            f.manualDiscount = true;
            f.manualRate = QStringLiteral("9");
        }
        if (c.method == PM::CreditAccount) f.creditUnit = u("D09 九折公司");
        if (c.method == PM::StoredValueCard) f.card = f.cardLookedUp = QStringLiteral("S9");
        if (c.method == PM::OtherCard) f.card = f.cardLookedUp = QStringLiteral("C9");
        const SettledCheckout bill = settle(f);
        const QString where = QStringLiteral("reallsh = '") + bill.number + u'\'';
        EXPECT_EQ(money("select zkhje from ftxhhzb where " + where), m(c.charged)) << n;
        EXPECT_EQ(bill.charged, m(c.charged)) << n;
        const BillLabels l = BillPrint::labels(bill, BillPrint::company(server()), 0);
        EXPECT_EQ(l.totalAmount, QString::fromLatin1(c.printedTotal)) << n;
        EXPECT_EQ(l.afterAmount, QString::fromLatin1(c.printedAfter)) << n;
        if (PM::isCard(c.method)) {
            EXPECT_EQ(money("select yhhje from xhpzhhz where xhpzh = '" + bill.number + "'"), m(c.charged)) << n;
            EXPECT_EQ(Reopening::show(server(), bill.number)->received, m(c.charged)) << n;
        }
    }
    EXPECT_EQ(money("select ye from fkb where khkh = 'S9'"), m("874.01"));

    // The credit bill repaid as the list shows it; an older one stored with a
    // part of a fen is repaid to the fen as well.
    const QString credit = text("select reallsh from ftxhhzb where jzfs = '" + u("签单") + "'");
    const QString old = owed(RepaymentKind::CreditAccount, QStringLiteral("OLD"), today);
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

}
