/*
 * Checks what happens when two workstations act on one settled bill: one action takes effect in
 * full and the other is refused without a trace. Three ways of colliding are used: two threads
 * released together with the winner left to chance, one transaction held open until the other side
 * is seen waiting, and a bill changed between being shown and being acted on. After each, the
 * tests read the bill, its lines, the card and the table state straight from the database.
 */
#include "SettledBillFixture.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "settlement/PaymentMethod.h"
#include "settlement/Reopening.h"
#include "support/OtherWorkstation.h"

#include <functional>
#include <latch>
#include <thread>
#include "support/Literals.h"

using db::Query;
namespace PM = PaymentMethod;

namespace {

using AfterCheckoutConcurrency = SettledBillTest;

// Runs `work` on two workstations, each with its own connection, started
// together; what each ended with: "done" or the refusal's message.
QStringList together(db::Database &server, const std::function<void(db::Database &, int)> &work)
{
    // The parameters are copied before the threads start, so neither station touches the caller's
    // connection; each opens its own inside its thread, as Qt requires.
    const db::ConnectParams params = server.params();
    QString outcome[2];
    // Holds both stations until each has its connection open. Otherwise the time taken to connect
    // could let one finish before the other begins.
    std::latch start(2);
    auto station = [&](int w) {
        db::Database own(QStringLiteral("station-%1").arg(w));
        own.open(params);
        start.arrive_and_wait();
        try {
            work(own, w);
            // Each thread writes only its own slot, and the slots are read after both joins, so no
            // lock is needed.
            outcome[w] = QStringLiteral("done");
        } catch (const CheckoutRefused &r) {
            outcome[w] = r.message();
        }
    };
    std::thread a(station, 0), b(station, 1);
    a.join();
    b.join();
    QStringList r{outcome[0], outcome[1]};
    // Which station wins is chance, so the outcomes are sorted; "done" comes before the Chinese
    // messages.
    r.sort();
    return r;
}

// The same debt is paid twice from one card at the same moment. The repayment costs 70, so one
// leaves 930 of the 1000 and a second would leave 860; the single header, voucher and payment rows
// show that the loser wrote nothing. Three rounds, each with its own card and table, give the
// timing more chances to differ.
TEST_F(AfterCheckoutConcurrency, TwoWorkstationsRepayingOneDebtEndWithOneRepayment)
{
    for (int round = 0; round < 3; ++round) {
        const QString cardNo = QStringLiteral("K%1").arg(round);
        card(cardNo, u("金卡"), "1000");
        const QString bill = owed(RepaymentKind::Debt, QStringLiteral("T%1").arg(round), today);
        const CheckoutContext ctx = CheckoutContext::current();
        // The forms are filled before the threads start, so that the two stations race over the
        // repayment alone.
        RepaymentForm forms[2];
        for (int w = 0; w < 2; ++w) {
            forms[w] = repayment(RepaymentKind::Debt, bill, PM::StoredValueCard);
            forms[w].workstation = QStringLiteral("station-%1").arg(w);
            forms[w].card = cardNo;
            forms[w].cardLookedUp = CardHistory::ofNumber(server(), forms[w].card);
        }
        const QStringList outcome =
            together(server(), [&](db::Database &own, int w) { Repayment::repay(own, forms[w], ctx); });
        EXPECT_EQ(outcome, (QStringList{QStringLiteral("done"), u("此单据已经补交过了，不能重复补交！")})) << round;
        const QString where = QStringLiteral("reallsh = '") + bill + u'\'';
        EXPECT_EQ(count("ftxhhzb", where), 1);
        EXPECT_EQ(count("ftxhmxb", where), 2);
        EXPECT_EQ(count("xhpzhhz", "xhpzh = '" + bill + "'"), 1);
        EXPECT_EQ(count("xfjfhzb", where), 1);
        EXPECT_EQ(money("select ye from fkb where khkh = '" + cardNo + "'"), m("930"));
        EXPECT_EQ(count("ftqdbj"), 0);
    }
}

// Settling took 70 from the card, 1000 to 930, and reopening gives it back. Done twice it would
// leave 1070 on the card and four lines instead of two in ftxhmxlsb.
TEST_F(AfterCheckoutConcurrency, TwoWorkstationsReopeningOneBillGiveTheCardItsMoneyOnce)
{
    for (int round = 0; round < 3; ++round) {
        const QString cardNo = QStringLiteral("K%1").arg(round);
        card(cardNo, u("金卡"), "1000");
        const QString fjh = QStringLiteral("T%1").arg(round);
        const QString bill = settled(fjh, PM::StoredValueCard, cardNo);
        ASSERT_EQ(money("select ye from fkb where khkh = '" + cardNo + "'"), m("930"));
        const CheckoutContext ctx = CheckoutContext::current();
        const QStringList outcome =
            together(server(), [&](db::Database &own, int) { Reopening::reopen(own, bill, ctx); });
        // Only the number of successes is fixed here, not the loser's message.
        EXPECT_EQ(outcome.count(QStringLiteral("done")), 1) << outcome.join(u'|').toStdString();
        EXPECT_EQ(money("select ye from fkb where khkh = '" + cardNo + "'"), m("1000"));
        EXPECT_EQ(real("select kdhzjf from fkb where khkh = '" + cardNo + "'"), 0.0);
        EXPECT_EQ(count("ftxhmxlsb", "reallsh = '" + bill + "'"), 2);
        EXPECT_EQ(count("yhczrz", "sbsj like '%" + bill + "%'"), 1);
        EXPECT_EQ(text("select fjzt from ftb where fjh = '" + fjh + "'"), u("占用"));
    }
}

// A reopening and a repayment of one bill, each on its own connection: the
// one that waits for the other's lock is told the bill was just changed by
// another workstation, and the bill is as the first left it.
TEST_F(AfterCheckoutConcurrency, TheLoserOfAReopeningAndARepaymentHearsTheBillChanged)
{
    const CheckoutContext ctx = CheckoutContext::current();
    // Both orders are tried, since the repayment and the reopening each have to notice that the
    // other came first.
    for (const bool repaymentFirst : {true, false}) {
        const QString fjh = repaymentFirst ? QStringLiteral("A1") : QStringLiteral("A2");
        const QString bill = owed(RepaymentKind::Debt, fjh, today);
        const QString where = QStringLiteral("reallsh = '") + bill + u'\'';
        const RepaymentForm f = repayment(RepaymentKind::Debt, bill, PM::Cash);
        // Read before either action, to show later that a repayment keeps the header row and does
        // not replace it.
        const QString header = text("select iid from ftxhhzb where " + where);
        OtherWorkstation other(server().params(), folder->path());
        {
            // The first action is done but not committed when the other workstation starts. The
            // commit waits until that one is seen to be blocked, so it truly meets the lock and
            // does not simply find the finished result.
            db::Transaction t(server());
            if (repaymentFirst) Repayment::repay(server(), f, ctx);
            else Reopening::reopen(server(), bill, ctx, u("欠款结帐"));
            other.run(nullptr, [&](db::Database &own, db::Database &) {
                if (repaymentFirst) Reopening::reopen(own, bill, ctx, u("欠款结帐"));
                else Repayment::repay(own, f, ctx);
            });
            other.waitUntilBlocked(server());
            t.commit();
        }
        EXPECT_EQ(other.finish(), Reopening::changedElsewhere()) << repaymentFirst;
        if (repaymentFirst) {
            // Repaid in place: the same header row, now marked repaid.
            EXPECT_EQ(text("select iid from ftxhhzb where " + where), header);
            EXPECT_EQ(text("select sfybz from ftxhhzb where " + where), u("是"));
            EXPECT_EQ(text("select fjzt from ftb where fjh = '" + fjh + "'"), u("空闲"));
        } else {
            // A reopening takes the header away and makes the table occupied again.
            EXPECT_EQ(count("ftxhhzb", where), 0);
            EXPECT_EQ(text("select fjzt from ftb where fjh = '" + fjh + "'"), u("占用"));
        }
    }
}

// The screen showed a bill of 80; meanwhile another workstation, on its own
// connection, reopened it and settled it again under its number at 90. The
// repayment or reopening of what was shown is refused and changes nothing;
// asked again on the fresh figure, it goes through.
TEST_F(AfterCheckoutConcurrency, ABillSettledAgainAtAnotherAmountSinceItWasShownIsRefused)
{
    enum class Act { RepayDebt, RepayCredit, Reopen };
    const CheckoutContext ctx = CheckoutContext::current();
    db::Database other(QStringLiteral("other-cashier"));
    other.open(server().params());
    int n = 0;
    for (const Act act : {Act::RepayDebt, Act::RepayCredit, Act::Reopen}) {
        const QString fjh = QStringLiteral("T%1").arg(n++);
        const RepaymentKind kind = act == Act::RepayDebt ? RepaymentKind::Debt : RepaymentKind::CreditAccount;
        const QString bill = act == Act::Reopen ? settled(fjh) : owed(kind, fjh, today);
        const QString where = QStringLiteral("reallsh = '") + bill + u'\'';
        // Acts on the bill as the screen showed it and returns the refusal's message, or an empty
        // string when it went through. A reopening takes the shown total as an argument, a
        // repayment carries it in the form.
        auto attempt = [&](const QString &shown) -> QString {
            try {
                if (act == Act::Reopen) {
                    Reopening::reopen(server(), bill, ctx, PM::text(PM::Cash), *Money::parse(shown));
                } else {
                    RepaymentForm f = repayment(kind, bill, PM::Cash);
                    f.total = shown;
                    Repayment::repay(server(), f, ctx);
                }
            } catch (const CheckoutRefused &r) {
                return r.message();
            }
            return QString();
        };
        // Stands in for the reopening and new settlement: one line and the header both go up by
        // 10, so they still agree with each other at 90 and only the figure on the screen is out
        // of date.
        for (const char *sql : {"update ftxhmxb set xsje = xsje + 10, zkhje = zkhje + 10 where reallsh = :n and xmmc = '鱼'",
                                "update ftxhhzb set xsje = xsje + 10, zkhje = zkhje + 10 where reallsh = :n"})
            Query(other, QString::fromUtf8(sql)).bind(QStringLiteral("n"), bill).exec();

        EXPECT_EQ(attempt(QStringLiteral("80")), Reopening::changedElsewhere()) << n;
        // After the refusal the bill is still there unpaid with its two lines, and its table is
        // still free.
        EXPECT_EQ(count("ftxhhzb", where + " and sfybz = '否'"), 1) << n;
        EXPECT_EQ(count("ftxhmxb", where), 2) << n;
        EXPECT_EQ(count("ftqdbj"), 0) << n;
        EXPECT_EQ(text("select fjzt from ftb where fjh = '" + fjh + "'"), u("空闲")) << n;

        // The same action with the current 90 succeeds, so the refusal came from the outdated
        // figure alone.
        EXPECT_EQ(attempt(QStringLiteral("90")), QString()) << n;
        if (act == Act::Reopen) EXPECT_EQ(count("ftxhhzb", where), 0);
        else EXPECT_EQ(money("select zkhje from ftxhhzb where " + where + " and sfybz = '是'"), m("90")) << n;
    }
    other.close();
}

}
