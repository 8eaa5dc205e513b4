// What the exact-money rule costs, against the same statements written bare:
// the sum of 2,000,000 charge amounts (each checked against the exact decimal
// sum kept in Money), and the guarded card debit of a charge save at 200,000
// cards. PostgreSQL when VELMORA_TEST_PG is set.
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int kLines = 2000000;
constexpr int kCards = 200000;
const char *const kAmounts[] = {"123456.78", "0.7", "0.1", "12.34", "98765.43", "-5.55", "0.0001", "299.99"};

QString cardOf(int i) { return QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')); }

struct Fixture {
    QTemporaryDir dir;
    db::Database db{QStringLiteral("money-bench")};
    Money exact;
    Fixture()
    {
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        if (p.engine == db::Engine::SQLite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        db.open(p);
        db::Transaction t(db);
        db::createTable(db, db::Table{"b_line", {db::id("iid"), db::money("xhje")}});
        db::createTable(db, db::Table{"b_card", {db::id("iid"), db::text("khkh"), db::money("ye")}});
        db::createIndex(db, "b_card", {"khkh"}, true);
        QSqlQuery raw(db.handle());
        raw.prepare(QStringLiteral("insert into b_line(xhje) values(?)"));
        for (int i = 0; i < kLines; ++i) {
            const char *a = kAmounts[i % 8];
            raw.bindValue(0, QString::fromLatin1(a));
            raw.exec();
            exact += *Money::parse(QString::fromLatin1(a));
        }
        raw.prepare(QStringLiteral("insert into b_card(khkh, ye) values(?, ?)"));
        for (int i = 0; i < kCards; ++i) {
            raw.bindValue(0, cardOf(i));
            raw.bindValue(1, QStringLiteral("100000000"));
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

void sumWith(benchmark::State &state, const QString &expression, bool mustBeExact)
{
    Fixture &f = fixture();
    Money total;
    for (auto _ : state) {
        db::Query q(f.db, QStringLiteral("select ") + expression + QStringLiteral(" from b_line"));
        q.exec();
        total = db::scalarMoney(q);
    }
    state.counters["off_by_units"] = double(std::llabs((total - f.exact).units()));
    state.SetLabel(("exact " + f.exact.toString(4) + ", read " + total.toString(4)).toStdString());
    if (mustBeExact && total != f.exact) state.SkipWithError("the money sum is not the decimal sum");
}

void SumOfTwoMillionLinesBare(benchmark::State &state)
{
    sumWith(state, QStringLiteral("sum(xhje)"), false);
}

void SumOfTwoMillionLinesExact(benchmark::State &state)
{
    sumWith(state, fixture().db.dialect().moneySum(QStringLiteral("xhje")), true);
}

// One transaction for all iterations, rolled back: the statement, not the disk.
void debitWith(benchmark::State &state, const QString &sql)
{
    Fixture &f = fixture();
    db::Transaction t(f.db);
    const Money delta = -*Money::parse(QStringLiteral("0.01"));
    for (auto _ : state) {
        db::Query up(f.db, sql);
        up.bind(QStringLiteral("d"), delta).bind(QStringLiteral("d2"), delta);
        up.bind(QStringLiteral("k"), cardOf(QRandomGenerator::global()->bounded(kCards))).exec();
        if (up.rowsAffected() != 1) state.SkipWithError("debit refused");
    }
    t.rollback();
}

void GuardedCardDebitBare(benchmark::State &state)
{
    debitWith(state, QStringLiteral("update b_card set ye = ye + :d where khkh = :k and ye + :d2 >= 0"));
}

void GuardedCardDebitExact(benchmark::State &state)
{
    const db::Dialect &d = fixture().db.dialect();
    debitWith(state, QStringLiteral("update b_card set ye = ") + d.money(QStringLiteral("ye + :d"))
                         + QStringLiteral(" where khkh = :k and ") + d.money(QStringLiteral("ye + :d2"))
                         + QStringLiteral(" >= 0"));
}

BENCHMARK(SumOfTwoMillionLinesBare)->Unit(benchmark::kMillisecond);
BENCHMARK(SumOfTwoMillionLinesExact)->Unit(benchmark::kMillisecond);
BENCHMARK(GuardedCardDebitBare)->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(GuardedCardDebitExact)->MinTime(2.0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
