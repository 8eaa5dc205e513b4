#include "CheckoutFixture.h"

#include "app/StartupReminders.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "frontdesk/FrontCashier.h"
#include "settlement/PaymentMethod.h"
#include "support/OtherWorkstation.h"

#include <latch>
#include <thread>
#include "support/Literals.h"

using db::Query;

namespace {

using CheckoutConcurrency = CheckoutTest;

// Two workstations, each on its own connection to the one database, settle
// a bill paid from the same stored-value card at the same moment.
TEST_F(CheckoutConcurrency, TwoWorkstationsChargingOneCardNeverOverdrawIt)
{
    item({.name = "宴席", .price = "1"});
    memberType(u("金卡"), 10, 0);
    struct Case {
        const char *balance;
        const char *first, *second; // the two bills
        int refused;                 // how many are refused
        const char *left;
    };
    const Case cases[] = {
        {"100", "60", "60", 1, "40"},
        {"100", "30", "40", 0, "30"},
        {"100", "50", "50", 0, "0"},
        {"100", "100.01", "0.01", 1, "99.99"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString card = QStringLiteral("S%1").arg(n);
        this->card(card, u("金卡"), c.balance);
        CheckoutForm forms[2];
        const char *amounts[2] = {c.first, c.second};
        for (int w = 0; w < 2; ++w) {
            const QString station = QStringLiteral("ws-%1-%2").arg(n).arg(w);
            const QString fjh = QStringLiteral("T%1-%2").arg(n).arg(w);
            chooseTable(fjh, QStringLiteral("XH-") + fjh, station);
            const qint64 iid = line(fjh, u("宴席"), 1, QString(), station);
            Query(server(), QStringLiteral("update ftjzmxlsb set yfhdj = :a, xsje = :a2, zkhje = :a3 where iid = :i"))
                .bind(QStringLiteral("a"), m(amounts[w]))
                .bind(QStringLiteral("a2"), m(amounts[w]))
                .bind(QStringLiteral("a3"), m(amounts[w]))
                .bind(QStringLiteral("i"), iid)
                .exec();
            forms[w] = form(PaymentMethod::StoredValueCard, station);
            forms[w].card = card;
            forms[w].cardLookedUp = CardHistory::ofNumber(server(), forms[w].card);
        }
        ++n;

        const db::ConnectParams params = server().params();
        const CheckoutContext ctx = CheckoutContext::current();
        QString outcome[2];
        std::latch start(2);
        auto workstation = [&](int w) {
            db::Database own(QStringLiteral("workstation-%1").arg(w));
            own.open(params);
            start.arrive_and_wait();
            try {
                Checkout::settle(own, forms[w], ctx);
                outcome[w] = QStringLiteral("settled");
            } catch (const CheckoutRefused &r) {
                outcome[w] = r.message();
            }
        };
        std::thread a(workstation, 0), b(workstation, 1);
        a.join();
        b.join();

        int refused = 0;
        for (const QString &o : outcome) {
            if (o == QStringLiteral("settled")) continue;
            EXPECT_EQ(o, u("会员余额不足,请先充值！")) << n;
            ++refused;
        }
        EXPECT_EQ(refused, c.refused) << n;
        EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = '%1'").arg(card)), m(c.left)) << n;
        // Each ledger row's balances follow on from the other's.
        Query l(server(), QStringLiteral("select yye, xye, yhhje from xhpzhhz where khkh = :k order by xye desc"));
        l.bind(QStringLiteral("k"), card).exec();
        Money expected = m(c.balance);
        int rows = 0;
        while (l.next()) {
            ++rows;
            EXPECT_EQ(l.money(QStringLiteral("yye")), expected) << n;
            expected = expected - l.money(QStringLiteral("yhhje"));
            EXPECT_EQ(l.money(QStringLiteral("xye")), expected) << n;
        }
        EXPECT_EQ(rows, 2 - c.refused) << n;
        EXPECT_EQ(expected, m(c.left)) << n;
    }
}

// Two programs with one workstation id (started from one program folder, or
// a copy of it) settle the same two chosen tables: the second waits for the
// first and then finds the bill gone, so it is stored once.
TEST_F(CheckoutConcurrency, ASecondSettlementOfTheSameWorkRowsFindsThemGone)
{
    item({.name = "宴席", .price = "100"});
    chooseTable(QStringLiteral("T1"), QStringLiteral("XH-T1"));
    chooseTable(QStringLiteral("T2"), QStringLiteral("XH-T2"));
    line(QStringLiteral("T1"), u("宴席"), 1);
    line(QStringLiteral("T2"), u("宴席"), 2);
    const CheckoutForm f = form(PaymentMethod::Cash);
    const CheckoutContext ctx = CheckoutContext::current();
    OtherWorkstation other(server().params(), folder->path());
    {
        db::Transaction t(server());
        Checkout::settle(server(), f, ctx);
        other.run(nullptr, [&](db::Database &own, db::Database &) { Checkout::settle(own, f, ctx); });
        other.waitUntilBlocked(server());
        t.commit();
    }
    EXPECT_EQ(other.finish(), Checkout::failureMessage(PaymentMethod::Cash));
    EXPECT_EQ(count(QStringLiteral("ftxhhzb")), 1);
    EXPECT_EQ(money(QStringLiteral("select sum(xsje) from ftxhhzb")), m("300"));
    EXPECT_EQ(count(QStringLiteral("ftxhmxb")), 2);
    EXPECT_EQ(count(QStringLiteral("zdlshb")), 1);
}

// Workstation B's dialog took tables 01 (10) and 02 (6) for 16; a cashier at
// A, on a connection of its own, releases one of them. B's "确定" stores
// nothing; the bill as it stands then settles, and a released table stays
// open to be charged.
TEST_F(CheckoutConcurrency, ATableReleasedUnderAnOpenDialogIsNotBilledAtTheOldTotal)
{
    item({.name = "宴席", .price = "1"});
    const struct {
        QStringList released;
        QString refusal;
        const char *fresh; // the bill's total afterwards; nullptr: nothing left
        const char *table; // the table it is then settled under
    } cases[] = {
        {{QStringLiteral("01")}, Checkout::changedMessage(), "6", "02"},
        {{QStringLiteral("02")}, Checkout::changedMessage(), "10", "01"},
        {{QStringLiteral("01"), QStringLiteral("02")}, Checkout::failureMessage(PaymentMethod::Cash), nullptr, ""},
    };
    db::Database a(QStringLiteral("cashier-a"));
    a.open(server().params());
    const FrontCashier::Releaser admin{QStringLiteral("admin"), u("管理员"), QDateTime::currentDateTime()};
    int n = 0;
    for (const auto &c : cases) {
        const QString b = QStringLiteral("ws-b-%1").arg(n);
        const QString prefix = QStringLiteral("%1-").arg(n++);
        chooseTable(prefix + "01", "ZD" + prefix + "01", b);
        chooseTable(prefix + "02", "ZD" + prefix + "02", b);
        line(prefix + "01", u("宴席"), 10, QString(), b);
        line(prefix + "02", u("宴席"), 6, QString(), b);
        const CheckoutForm shown = form(PaymentMethod::Cash, b);
        ASSERT_EQ(shown.total, QStringLiteral("16"));
        for (const QString &t : c.released)
            ASSERT_FALSE(FrontCashier::release(a, QStringLiteral("ws-a"), prefix + t, admin));

        EXPECT_EQ(refusal(shown), c.refusal) << n;
        EXPECT_EQ(count(QStringLiteral("ftxhhzb")), 0) << n;
        for (const QString &t : c.released)
            EXPECT_EQ(text("select fjzt from ftb where fjh = '" + prefix + t + "'"), u("占用")) << n;
        if (!c.fresh) continue;
        const CheckoutForm fresh = form(PaymentMethod::Cash, b);
        EXPECT_EQ(fresh.total, QString::fromLatin1(c.fresh));
        const SettledCheckout bill = settle(fresh);
        EXPECT_EQ(bill.tableNumber, prefix + c.table);
        EXPECT_EQ(money("select xsje from ftxhhzb where reallsh = '" + bill.number + "'"), m(c.fresh)) << n;
        EXPECT_EQ(money("select sum(xsje) from ftxhmxb where reallsh = '" + bill.number + "'"), m(c.fresh)) << n;
        EXPECT_EQ(text("select fjzt from ftb where fjh = '" + prefix + c.table + "'"), u("空闲")) << n;
        Query(server(), QStringLiteral("delete from ftxhhzb")).exec();
    }
    a.close();
}

// A card checkout made while a birthday batch holds the card's row waits for
// the batch and then settles, on another connection, as the counter does
// while the roll runs in the background; it is not refused as busy.
TEST_F(CheckoutConcurrency, ACardCheckoutDuringABirthdayBatchWaitsAndSettles)
{
    item({.name = "宴席", .price = "30"});
    memberType(u("金卡"), 10, 0);
    card(QStringLiteral("S1"), u("金卡"), "100");
    Query(server(), QStringLiteral("insert into fkb(khkh, csrq, srcx) with recursive n(i) as (select 1 union all "
                                   "select i + 1 from n where i < 40) select 'B' || i, '1990-06-10', :d from n"))
        .bind(QStringLiteral("d"), QDate(today.year() - 1, 6, 10))
        .exec();
    Query(server(), QStringLiteral("update fkb set csrq = '1985-03-01', srcx = :d where khkh = 'S1'"))
        .bind(QStringLiteral("d"), QDate(today.year() - 1, 3, 1))
        .exec();
    chooseTable(QStringLiteral("T1"), QStringLiteral("XH-T1"));
    line(QStringLiteral("T1"), u("宴席"), 1);
    CheckoutForm f = form(PaymentMethod::StoredValueCard);
    f.card = QStringLiteral("S1");
    f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
    const CheckoutContext ctx = CheckoutContext::current();
    OtherWorkstation counter(server().params(), folder->path());
    {
        // One batch of the roll, its transaction held open while the checkout comes.
        db::Transaction batch(server());
        int batches = 0;
        EXPECT_EQ(StartupReminders::rollBirthdays(server(), today, 500, [&] { return batches++ > 0; }), 41);
        counter.run(nullptr, [&](db::Database &own, db::Database &) { Checkout::settle(own, f, ctx); });
        counter.waitUntilBlocked(server());
        batch.commit();
    }
    EXPECT_EQ(counter.finish(), QString());
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = 'S1'")), m("70"));
    EXPECT_EQ(text(QStringLiteral("select srcx from fkb where khkh = 'S1'")), QDate(today.year(), 3, 1).toString(Qt::ISODate));
    EXPECT_EQ(count(QStringLiteral("xhpzhhz"), QStringLiteral("khkh = 'S1'")), 1);
}

}
