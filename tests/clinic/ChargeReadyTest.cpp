#include "ChargeFixture.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"
#include "support/RoundTrips.h"

#include <functional>

namespace TC = TreatmentCharge;

namespace {
using Values = QList<QPair<QString, QVariant>>;
using Sent = QList<QPair<const db::Database *, QString>>;

bool reads(const QString &sql) { return sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive); }
bool controls(const QString &sql)
{
    for (const char *verb : {"begin", "savepoint", "release", "commit", "rollback"})
        if (sql.startsWith(QLatin1StringView(verb))) return true;
    return false;
}
bool writes(const QString &sql) { return !reads(sql) && !controls(sql); }

// Every statement sent on either database while it lives, in order.
class Watch {
public:
    Watch()
    {
        db::Query::setObserver([this](db::Database &on, const QString &sql, const Values &) { sent.append({&on, sql}); });
    }
    ~Watch() { db::Query::setObserver(nullptr); }
    Sent take() { return std::exchange(sent, {}); }
    int writesSent() const
    {
        return int(std::count_if(sent.begin(), sent.end(), [](const auto &s) { return writes(s.second); }));
    }

private:
    Sent sent;
};

// The server's custom plans of the statements prepared on the session: each
// is the server planning a statement afresh for the values of one run.
qint64 customPlans(db::Database &server)
{
    db::Query q(server, QStringLiteral("select coalesce(sum(custom_plans), 0) from pg_prepared_statements"));
    q.exec();
    return q.next() ? q.integer(0) : -1;
}
}

// Made ready when the charging screen opens, the save's look-ups are the very
// statements a save runs (on a server session they are then prepared, their
// tables' indexes known); on PostgreSQL its writes are too, each in a
// transaction rolled back. Getting ready leaves nothing on either database: no
// row, no voucher number, no change to the card, stock or appointment.
TEST_F(ChargeTest, GettingReadyRunsTheSavesStatementsAndLeavesNothing)
{
    addCard(QStringLiteral("8001"), QStringLiteral("金卡"), "500", false);
    addGoods(QStringLiteral("A"), QStringLiteral("分店1"), QStringLiteral("是"), 10);
    addAppointment(QStringLiteral("YY1"), QStringLiteral("8001"));
    line(QStringLiteral("A"), "50", 2, 8);
    const QString appointment = appointmentState(QStringLiteral("YY1"));
    Watch watch;

    TC::getReady(server(), local());
    const Sent ready = watch.take();
    EXPECT_EQ(count(QStringLiteral("xhpzh")), 0);
    EXPECT_EQ(count(QStringLiteral("xhpzhhz")), 0);
    EXPECT_EQ(balanceOf(QStringLiteral("8001")), cash("500"));
    EXPECT_EQ(stockOf(QStringLiteral("A")), 10);
    EXPECT_EQ(appointmentState(QStringLiteral("YY1")), appointment);
    watch.take();
    ChargeForm f = memberForm(QStringLiteral("8001"), QStringLiteral("金卡"));
    f.appointment = QStringLiteral("YY1");
    const ChargePlan plan = TC::prepareSave(server(), local(), f);
    const ChargeResult r = TC::save(server(), local(), plan, f, context());
    const Sent saved = watch.take();

    EXPECT_EQ(r.number, QStringLiteral("DZ26121400100001"));
    EXPECT_EQ(balanceOf(QStringLiteral("8001")), cash("420"));
    ASSERT_FALSE(ready.isEmpty());
    bool open = false;
    int written = 0;
    for (const auto &[on, sql] : ready) {
        EXPECT_NE(sql, QStringLiteral("commit"));
        if (sql.startsWith(u"begin")) open = true;
        else if (sql == u"rollback") open = false;
        else if (writes(sql)) {
            ++written;
            EXPECT_TRUE(open && on == &server()) << sql.toStdString();
        }
    }
    EXPECT_FALSE(open);
    EXPECT_EQ(written > 0, TestEngine::postgres());
    int lookUps = 0;
    for (const auto &s : saved) {
        if (s.first != &server() || controls(s.second)) continue;
        lookUps += reads(s.second);
        if (reads(s.second) || TestEngine::postgres()) EXPECT_TRUE(ready.contains(s)) << "not made ready: " << s.second.toStdString();
    }
    EXPECT_GE(lookUps, 6);
}

// Made ready on a new server session, a first save prepares nothing and
// waits for the server as often as later ones do.
TEST_F(ChargeTest, AFirstSaveAfterGettingReadyPreparesNothingAndWaitsAsOftenAsALaterOne)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "round trips are the network server's";
    addCard(QStringLiteral("8001"), QStringLiteral("金卡"), "5000", false);
    addGoods(QStringLiteral("A"), QStringLiteral("分店1"), QStringLiteral("是"), 100);
    addAppointment(QStringLiteral("YY1"), QStringLiteral("8001"));
    for (int i = 0; i < 11; ++i) line(QStringLiteral("A"), "50", 2, 8); // in three shapes: 8, 2 and 1
    TC::getReady(server(), local());

    ChargeForm f = memberForm(QStringLiteral("8001"), QStringLiteral("金卡"));
    f.appointment = QStringLiteral("YY1");
    RoundTrips trips(server());
    const ChargePlan plan = TC::prepareSave(server(), local(), f);
    TC::save(server(), local(), plan, f, context());
    EXPECT_EQ(trips.namedPreparings(), 0);
    EXPECT_EQ(trips.roundTrips(), TreatmentChargeWaits) << trips.waits().join(u'\n').toStdString();
    EXPECT_EQ(balanceOf(QStringLiteral("8001")), cash("5000") - cash("80") * 11);
}

// The server plans a prepared statement afresh for its first runs' values
// before it keeps one plan for all: made ready, a first save finds every
// statement of its own planned as a later save does, whatever its shapes.
TEST_F(ChargeTest, AFirstSaveAfterGettingReadyIsPlannedAsALaterOne)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "plans kept for prepared statements are the server's";
    addCard(QStringLiteral("8001"), QStringLiteral("金卡"), "5000", false);
    addGoods(QStringLiteral("A"), QStringLiteral("分店1"), QStringLiteral("是"), 100);
    addAppointment(QStringLiteral("YY1"), QStringLiteral("8001"));
    for (int i = 0; i < 11; ++i) line(QStringLiteral("A"), "50", 2, 8);
    TC::getReady(server(), local());
    // Looked up as the screen does, before the save.
    ChargeForm f = memberForm(QStringLiteral("8001"), QStringLiteral("金卡"));
    f.appointment = QStringLiteral("YY1");
    const qint64 planned = customPlans(server());

    const ChargePlan plan = TC::prepareSave(server(), local(), f);
    TC::save(server(), local(), plan, f, context());
    EXPECT_EQ(customPlans(server()), planned);
    EXPECT_EQ(balanceOf(QStringLiteral("8001")), cash("5000") - cash("80") * 11);
}

// The screen hands each run of the save to its event loop, so the operator's
// keys go in between: getting ready itself only looks up. A session is made
// ready once; a run that finds the connection inside someone's transaction
// (a dialog of it waiting) leaves it alone, and that transaction commits.
TEST_F(ChargeTest, GettingReadyHandsOnEachRunOfTheSaveOnceASession)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "only a server session plans its statements";
    QList<std::function<void()>> handed;
    const TC::Later later = [&](const std::function<void()> &step) { handed.append(step); };
    Watch watch;

    TC::getReady(server(), local(), later);
    EXPECT_EQ(watch.writesSent(), 0);
    int runs = 0;
    while (!handed.isEmpty()) {
        watch.take();
        handed.takeFirst()();
        ++runs;
        EXPECT_GT(watch.writesSent(), 0) << "run " << runs;
    }
    EXPECT_EQ(runs, 6);
    TC::getReady(server(), local(), later);
    EXPECT_TRUE(handed.isEmpty());

    server().reconnect();
    const qint64 types = count(QStringLiteral("fyklxb"));
    TC::getReady(server(), local(), later);
    ASSERT_EQ(handed.size(), 1);
    {
        db::Transaction t(server());
        watch.take();
        handed.takeFirst()();
        EXPECT_TRUE(watch.take().isEmpty());
        EXPECT_TRUE(handed.isEmpty());
        addType(QStringLiteral("银卡"), 5);
        t.commit();
    }
    EXPECT_EQ(count(QStringLiteral("fyklxb")), types + 1);
}
