// What the exact-money rule costs, through the program's own code on its own
// tables, beside the same statements replayed bare: the exact sum of
// 2,000,000 charge amounts (checked against the decimal sum kept in Money) and
// the guarded card debit of a card checkout at 200,000 cards. Under the first,
// what the rule adds: the exact sum beside the plain, inexact one, held to a
// ratio.
// PostgreSQL when VELMORA_TEST_PG is set; VELMORA_BENCH_SCALE=small runs the
// same on a few thousand rows.
#include "BareBeside.h"
#include "app/AllMigrations.h"
#include "core/ProcessSetup.h"
#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "settlement/CardPayment.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

const char *const kAmounts[] = {"123456.78", "0.7", "0.1", "12.34", "98765.43", "-5.55", "0.0001", "299.99"};
constexpr int kKinds = 8;

int lines() { return bare::small() ? 20000 : 2000000; }
int cards() { return bare::small() ? 2000 : 200000; }
QString cardOf(int i) { return QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')); }

// `insert into <into> select <each> ...` over i = 0 .. n - 1.
void fill(db::Database &db, int n, const QString &into, const QString &each)
{
    const QString sql = db.engine() == db::Engine::PostgreSQL
                            ? QStringLiteral("insert into %1 select %2 from generate_series(0, %3) i").arg(into, each).arg(n - 1)
                            : QStringLiteral("with recursive s(i) as (select 0 union all select i + 1 from s where i < %3) "
                                             "insert into %1 select %2 from s")
                                  .arg(into, each)
                                  .arg(n - 1);
    QSqlQuery q(db.handle());
    if (!q.exec(sql)) throw std::runtime_error("cannot fill " + into.toStdString());
}

struct Fixture {
    QTemporaryDir dir;
    TempProgramFolder folder;
    Settings settings;
    DataModule data;
    db::Database &db = data.server();
    Money exact;
    Fixture()
    {
        Settings::setInstance(&settings);
        registerAllMigrations();
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        if (p.engine == db::Engine::SQLite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        data.connectServer(p);
        QStringList amounts;
        for (int k = 0; k < kKinds; ++k) {
            amounts << QStringLiteral("when %1 then %2").arg(k).arg(QString::fromLatin1(kAmounts[k]));
            exact += *Money::parse(QString::fromLatin1(kAmounts[k])) * (lines() / kKinds);
        }
        db::Transaction t(db);
        fill(db, lines(), QStringLiteral("xhpzh(xhje)"), QStringLiteral("case i % 8 ") + amounts.join(u' ') + QStringLiteral(" end"));
        const QString number = db.engine() == db::Engine::PostgreSQL ? QStringLiteral("lpad((i + 1)::text, 8, '0')")
                                                                     : QStringLiteral("printf('%08d', i + 1)");
        fill(db, cards(), QStringLiteral("fkb(khkh, ye)"), number + QStringLiteral(", 100000000"));
        t.commit();
        QSqlQuery(db.handle()).exec(QStringLiteral("analyze"));
    }
    ~Fixture() { TestEngine::dispose(db); }
};

std::unique_ptr<Fixture> &fixtureSlot()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

Fixture &fixture()
{
    if (!fixtureSlot()) fixtureSlot() = std::make_unique<Fixture>();
    return *fixtureSlot();
}

Money sumOf(db::Database &db, const QString &expression)
{
    db::Query q(db, QStringLiteral("select ") + expression + QStringLiteral(" from xhpzh"));
    q.exec();
    return db::scalarMoney(q);
}

void ExactSum(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString what = QStringLiteral("exact sum of %1 charge amounts").arg(lines());
    bare::measure(state, qPrintable(what), bare::NoBudget, [&] {
        if (sumOf(f.db, f.db.dialect().moneySum(QStringLiteral("xhje"))) != f.exact)
            throw std::runtime_error("the money sum is not the decimal sum");
    });
    // What the rule adds: the exact sum beside the plain one on the same
    // connection, run by turns.
    // Two sums read no page from disk and commit nothing: on the small data
    // what the rule adds to 20,000 rows is a few milliseconds, and a
    // difference past two of them is no time slice either way.
    // On SQLite the rule's own steps take 1.8-1.9 times the plain sum on two
    // cores, quiet or busy: held at 2.5, where a sum through each amount's
    // text (5.2) still fails.
    const bool sqlite = f.db.engine() == db::Engine::SQLite;
    const bare::Bound rule(bare::NoBudget, sqlite ? 2.5 : 2.0,
                           "as bare, the plain sum, not exact: on SQLite each amount is rounded to a ten-thousandth and "
                           "summed as a whole number, three steps a row beside the plain sum's one",
                           bare::small() ? 2 : -1);
    bare::lines().append(bare::againOnce([&] {
        std::vector<double> exact, plain;
        for (int i = 0; i < int(state.max_iterations); ++i) {
            exact.push_back(bare::timed([&] { benchmark::DoNotOptimize(sumOf(f.db, f.db.dialect().moneySum(QStringLiteral("xhje")))); }));
            plain.push_back(bare::timed([&] { benchmark::DoNotOptimize(sumOf(f.db, QStringLiteral("sum(xhje)"))); }));
        }
        return bare::Line{"  the same beside the plain sum, not exact", bare::median(exact), bare::median(plain), rule, {},
                          bare::best(exact), bare::best(plain)};
    }));
}

// Each run debits another card, committed as the checkout commits it.
void GuardedCardDebit(benchmark::State &state)
{
    Fixture &f = fixture();
    const Money cent = *Money::parse(QStringLiteral("0.01"));
    // The debit goes by the card's row, as the checkout's does once it read the card.
    QHash<QString, qint64> rows;
    db::Query q(f.db, QStringLiteral("select khkh, iid from fkb"));
    q.exec();
    while (q.next()) rows.insert(q.text(QStringLiteral("khkh")), q.integer(QStringLiteral("iid")));
    bare::measureWrites(state, "guarded card debit", bare::budget(20, 500), {&f.db}, [&](int n) {
        CardPayment::Card c;
        c.number = cardOf(1 + (n * 7919) % cards());
        c.row = rows.value(c.number, -1);
        CardPayment::debit(f.db, c, cent);
    });
}

BENCHMARK(ExactSum)->Iterations(bare::iterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(GuardedCardDebit)->Iterations(bare::iterations(50))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtureSlot().reset();
    return bare::finish();
}
