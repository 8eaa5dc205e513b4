// Card look-up by number and by phone prefix, and a complete card issue
// without printing, at 200,000 members. PostgreSQL when VELMORA_TEST_PG is set.
#include "app/AllMigrations.h"
#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "members/CardIssue.h"
#include "members/MemberTypes.h"
#include "members/PickLists.h"
#include "members/TopUp.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times look-ups, card issue and password hashing with Google Benchmark against one shared
// database. The first benchmark that asks for the fixture builds and fills that database before
// its timing loop starts, so seeding stays out of the measured time. Later benchmarks reuse it,
// and cards added by the issue benchmark stay in the table for whatever runs after.
constexpr int kMembers = 200000;

// Pads to eight digits, so 1234 gives 00001234. Look-ups rebuild a stored number from its index
// alone, so seeding and searching must share this format.
QString cardOf(int i) { return QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')); }
QString phoneOf(int i) { return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')); }

struct Fixture {
    QTemporaryDir dir;
    TempProgramFolder folder;
    Settings settings;
    db::Database db{QStringLiteral("card-bench")};
    // Lives in the fixture rather than in the benchmark, because the library may call a benchmark
    // function several times while it settles the iteration count, and a restarted counter would
    // repeat card numbers.
    int issued = 0;
    Fixture()
    {
        Settings::setInstance(&settings);
        Session::current().BusinessDate = QDate::currentDate();
        Session::current().OperatorNameForRecords = QStringLiteral("bench");
        registerAllMigrations();
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        if (p.engine == db::Engine::SQLite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        db.open(p);
        db::migrate(db, db::registeredMigrations(db::Side::Server));
        MemberType t;
        t.Klx = QStringLiteral("金卡");
        MemberTypes::save(db, t);
        // One transaction covers all the inserts, which avoids a commit for each of the 200,000
        // rows.
        db::Transaction tx(db);
        QSqlQuery raw(db.handle());
        raw.prepare(QStringLiteral("insert into fkb(khkh, khmc, tell, ye, cvalue, klx, sfcsk) values(?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < kMembers; ++i) {
            raw.bindValue(0, cardOf(i));
            raw.bindValue(1, QStringLiteral("会员%1").arg(i));
            raw.bindValue(2, phoneOf(i));
            // Balances repeat every thousand members: index 1234 gets 234.50 here and 234 in
            // cvalue.
            raw.bindValue(3, QStringLiteral("%1.50").arg(i % 1000));
            raw.bindValue(4, QStringLiteral("%1").arg(i % 1000));
            raw.bindValue(5, QStringLiteral("金卡"));
            raw.bindValue(6, QStringLiteral("否"));
            raw.exec();
        }
        tx.commit();
        // Refreshes the planner's statistics after the bulk load, so query plans reflect the
        // filled table.
        db::Query(db, QStringLiteral("analyze")).exec();
    }
    ~Fixture() { TestEngine::dispose(db); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// The upper bound is exclusive, giving 0 to 199999, so the index always belongs to a seeded
// member.
int randomMember() { return QRandomGenerator::global()->bounded(kMembers); }

// Seven of eight digits: about ten cards match.
void LookUpByCardPrefix(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(TopUp(f.db).lookUp(cardOf(randomMember()).left(7)).size());
}

void LookUpByCardOrPhonePrefix(benchmark::State &state)
{
    Fixture &f = fixture();
    // Ten of the eleven phone digits leave the last one open: 1390000123 covers members 1230 to
    // 1239.
    for (auto _ : state)
        benchmark::DoNotOptimize(PickLists::membersByNumberOrPhone(f.db, phoneOf(randomMember()).left(10)).size());
}

void IssueCard(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        CardIssueForm form;
        form.memberType = QStringLiteral("金卡");
        // The leading N keeps new numbers, starting at N0000001, apart from the all-digit seeded
        // ones.
        form.cardNumber = QStringLiteral("N%1").arg(++f.issued, 7, 10, QLatin1Char('0'));
        form.name = QStringLiteral("新会员");
        form.cash = form.amount = QStringLiteral("500");
        form.issueDate = QStringLiteral("2026-12-14 09:00:00");
        form.branch = QStringLiteral("总店");
        CardIssue ci(f.db);
        CardIssue::TypeRule rule;
        // A true result from check short-circuits the condition, so issue runs only after check
        // has passed with the same form and rule.
        if (ci.check(form, rule) || !ci.issue(form, rule, QStringLiteral("123")).ok) state.SkipWithError("issue failed");
    }
}

// The password hash alone: most of an issue's time, by design of Argon2id.
void HashCardPassword(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(PasswordHash::hash(QStringLiteral("123")));
}

BENCHMARK(LookUpByCardPrefix)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(LookUpByCardOrPhonePrefix)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(IssueCard)->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(HashCardPassword)->MinTime(2.0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
