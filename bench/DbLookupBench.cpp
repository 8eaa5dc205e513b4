// One card look-up through core/db against the same statement through bare
// QSqlQuery, at 200,000 members. PostgreSQL when VELMORA_TEST_PG is set.
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 200000;
const QString kSql = QStringLiteral("select khkh, khmc, ye from b_card where khkh = :k");

struct Fixture {
    QTemporaryDir dir;
    db::Database db{QStringLiteral("bench")};
    Fixture()
    {
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        if (p.engine == db::Engine::SQLite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        db.open(p);
        db::Transaction t(db);
        db::createTable(db, db::Table{"b_card", {db::id("iid"), db::text("khkh"), db::text("khmc"), db::money("ye")}});
        db::createIndex(db, "b_card", {"khkh"}, true);
        db::Query ins(db, "insert into b_card(khkh, khmc, ye) values(:k, :m, :y)");
        QSqlQuery raw(db.handle());
        raw.prepare(QStringLiteral("insert into b_card(khkh, khmc, ye) values(?, ?, ?)"));
        for (int i = 0; i < kRows; ++i) {
            raw.bindValue(0, QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
            raw.bindValue(1, QStringLiteral("会员%1").arg(i));
            raw.bindValue(2, QStringLiteral("%1.50").arg(i % 1000));
            raw.exec();
        }
        t.commit();
    }
    ~Fixture() { TestEngine::dispose(db); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

QString randomCard()
{
    return QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(kRows), 8, 10, QLatin1Char('0'));
}

void ThroughCoreDb(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        db::Query q(f.db, kSql);
        q.bind("k", randomCard()).exec();
        q.next();
        benchmark::DoNotOptimize(q.money("ye"));
    }
}

void ThroughBareQSqlQuery(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QSqlQuery q(f.db.handle());
        q.setForwardOnly(true);
        q.prepare(kSql);
        q.bindValue(QStringLiteral(":k"), randomCard());
        q.exec();
        q.next();
        benchmark::DoNotOptimize(q.value(2).toString());
    }
}

BENCHMARK(ThroughBareQSqlQuery)->MinTime(2.0);
BENCHMARK(ThroughCoreDb)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
