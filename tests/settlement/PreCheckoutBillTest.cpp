/*
 * Orders lines at a table, takes the bill that would be printed before checkout, then settles the
 * same table in cash and compares the two line by line. Both sides pass through figures(), which
 * turns rows into sorted text, so the order of the rows does not count. The bill before checkout
 * has to be taken first, because it is built from the table's open lines and settling closes them.
 * One test checks a fixed merge, the other forty generated bills.
 */
#include "CheckoutFixture.h"

#include "core/db/Query.h"
#include "core/report/RowSource.h"
#include "frontdesk/ConsumptionLine.h"
#include "frontdesk/FrontCashier.h"
#include "frontdesk/LineChanges.h"
#include "frontdesk/OrderEntry.h"
#include "frontdesk/PreCheckoutBillLayout.h"
#include "settlement/PaymentMethod.h"
#include "support/Literals.h"

#include <QStringList>
#include <random>

using db::Query;

namespace {

// The bill printed before checkout is the receipt's: the lines as ordered at
// the table, printed before, against the lines the cash checkout stores.
class PreCheckoutBill : public CheckoutTest {
protected:
    // Several prices have a third decimal, so a line can end on half a fen, as 33.33 × 1.5 =
    // 49.995 does. Rounding each line alone and rounding the running total then give different
    // figures.
    void SetUp() override
    {
        CheckoutTest::SetUp();
        for (const auto &[name, dl, price] : std::initializer_list<std::tuple<const char *, const char *, const char *>>{
                 {"小料", "吧台", "0.335"}, {"推拿", "其它", "33.33"}, {"刮痧", "其它", "12.345"},
                 {"姜茶", "吧台", "1.665"}, {"艾灸", "厨部", "16.665"}, {"足疗", "其它", "88"}})
            item({.name = name, .dl = dl, .price = price});
    }

    void open(const QString &fjh)
    {
        Query(server(), QStringLiteral("insert into ftb(fjh, fjmc, fjzt, zdlsh, sgdh, xhrs, fwy) "
                                       "values(:fjh, :fjh, '占用', :zdlsh, '', 2, '小王')"))
            .bind(QStringLiteral("fjh"), fjh)
            .bind(QStringLiteral("zdlsh"), QStringLiteral("XH-") + fjh)
            .exec();
    }
    // ASSERT_FALSE and FAIL return from this helper only; the calling test goes on after a failure
    // here.
    void order(const QString &fjh, const QString &xmmc, double sl)
    {
        for (const ChargeItemChoice &c : OrderEntry::items(server(), QString(), OrderEntry::AllCategories))
            if (c.xmmc == xmmc) {
                ASSERT_FALSE(OrderEntry::addLine(server(), fjh, fjh, c, sl, who()));
                return;
            }
        FAIL() << qPrintable(xmmc);
    }
    static LineAuthor who() { return {u("点单员"), QDateTime::currentDateTime()}; }

    // "name ×quantity amount" of each line, sorted.
    static QStringList figures(const report::RowSource &rows)
    {
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << rows.value(r, QStringLiteral("xmmcbz")).toString() + QStringLiteral(" ×") +
                       Money::fromDouble(rows.value(r, QStringLiteral("sl")).toDouble()).toPlainString() + u' ' +
                       Money::fromDbText(rows.value(r, QStringLiteral("zkhje")).toString()).shown();
        out.sort();
        return out;
    }
    QStringList preBill(const QString &fjh)
    {
        const auto bill = PreCheckoutBillLayout::forTable(server(), fjh, 0);
        return bill ? figures(*bill->document().sections.first().rows) : QStringList();
    }
    QStringList settledInCash(const QString &fjh)
    {
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_FALSE(FrontCashier::choose(server(), ws, fjh, {QDateTime::currentDateTime(), u("收银甲"), 0}));
        const QString bill = settle(form(PaymentMethod::Cash)).number;
        Query q(server(), QStringLiteral("select xmmcbz, sl, zkhje from ftxhmxb where reallsh = :n"));
        q.bind(QStringLiteral("n"), bill).exec();
        return figures(report::RecordRows::fromQuery(q));
    }
};

// 小料 0.335 ordered twice merges into one line of 0.67 as the receipt has
// it, and 推拿 33.33 × 1.5 (49.995) takes what is left to 50.66: 49.99.
TEST_F(PreCheckoutBill, MergesEqualLinesAsTheCheckoutDoes)
{
    open(QStringLiteral("A1"));
    order(QStringLiteral("A1"), u("小料"), 1);
    // 推拿 is ordered between the two 小料, so merging only neighbouring lines would leave three
    // lines.
    order(QStringLiteral("A1"), u("推拿"), 1.5);
    order(QStringLiteral("A1"), u("小料"), 1);
    const QStringList expected{u("小料 ×2 0.67"), u("推拿 ×1.5 49.99")};
    EXPECT_EQ(preBill(QStringLiteral("A1")), expected);
    EXPECT_EQ(settledInCash(QStringLiteral("A1")), expected);
}

// Bills of items ordered more than once, returns and prices past the fen:
// the pre-checkout bill prints every line as the receipt does.
TEST_F(PreCheckoutBill, EveryLineIsTheReceiptsOverManyBills)
{
    const QStringList names{u("小料"), u("推拿"), u("刮痧"), u("姜茶"), u("艾灸"), u("足疗")};
    const double quantities[] = {1, 2, 0.5, 1.5, 3, 0.3};
    // The fixed seed repeats the same draws on each run, so the number b printed with a failure
    // leads back to its bill.
    std::mt19937 random(90);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    for (int b = 0; b < 40; ++b) {
        const QString fjh = QStringLiteral("R%1").arg(b);
        open(fjh);
        const int lines = 1 + pick(6);
        // 小料 is taken outright a third of the time and drawn by chance in a sixth of the rest, 4
        // in 9 together, so bills with equal lines to merge are frequent.
        for (int i = 0; i < lines; ++i) order(fjh, names[pick(3) == 0 ? 0 : pick(int(names.size()))], quantities[pick(6)]);
        if (pick(3) == 0) {
            // The bill has at least one line, which pick() needs: it takes the remainder by the
            // size of the list.
            const QList<ConsumptionLine> open = OpenLines::ofTable(server(), fjh);
            const ConsumptionLine &l = open.at(pick(int(open.size())));
            // A line of 0.3 cannot give back 0.5, so the return is made only where enough is left.
            if (LineChanges::returnable(server(), l) >= 0.5)
                ASSERT_FALSE(LineChanges::returnLine(server(), l, QStringLiteral("0.5"), u("点错"), who()));
        }
        const QStringList printed = preBill(fjh);
        // A table without a bill gives an empty list, which stops the test before anything is
        // settled.
        ASSERT_FALSE(printed.isEmpty());
        EXPECT_EQ(printed, settledInCash(fjh)) << b;
    }
}

} // namespace
