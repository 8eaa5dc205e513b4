#include "ChargeFixture.h"

#include "core/db/Query.h"
#include "support/DbFixture.h"
#include "support/RoundTrips.h"

namespace TC = TreatmentCharge;

namespace {
using Values = QList<QPair<QString, QVariant>>;

bool reads(const QString &sql) { return sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive); }
bool endsInNothing(const QString &sql) { return sql.startsWith(u"begin") || sql == u"rollback"; }
}

// Made ready when the charging screen opens, the save's look-ups are the very
// statements a save runs (on a server session they are then prepared, their
// tables' indexes known; those it sends ahead, sent so, in a transaction
// rolled back), and getting ready writes nothing on either database.
TEST_F(ChargeTest, GettingReadyRunsTheSavesLookUpsAndWritesNothing)
{
    addCard(QStringLiteral("8001"), QStringLiteral("金卡"), "500", false);
    addGoods(QStringLiteral("A"), QStringLiteral("分店1"), QStringLiteral("是"), 10);
    line(QStringLiteral("A"), "50", 2, 8);
    QList<QPair<const db::Database *, QString>> sent;
    db::Query::setObserver([&](db::Database &on, const QString &sql, const Values &) { sent.append({&on, sql}); });

    TC::getReady(server(), local());
    const auto ready = sent;
    sent.clear();
    ChargeForm f = memberForm(QStringLiteral("8001"), QStringLiteral("金卡"));
    const ChargePlan plan = TC::prepareSave(server(), local(), f);
    TC::save(server(), local(), plan, f, context());
    db::Query::setObserver(nullptr);

    ASSERT_FALSE(ready.isEmpty());
    for (const auto &[on, sql] : ready) EXPECT_TRUE(reads(sql) || endsInNothing(sql)) << sql.toStdString();
    int lookUps = 0;
    for (const auto &s : sent) {
        if (s.first != &server() || !reads(s.second)) continue;
        ++lookUps;
        EXPECT_TRUE(ready.contains(s)) << "not made ready: " << s.second.toStdString();
    }
    EXPECT_GE(lookUps, 6);
    EXPECT_EQ(balanceOf(QStringLiteral("8001")), cash("420"));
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
