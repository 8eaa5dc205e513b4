// The front cashier choosing a table with 100 open lines and a room fee, and
// showing the bill again (budget: 100 ms), with 300 occupied tables of 100
// open lines each. PostgreSQL when VELMORA_TEST_PG is set.
#include "BareBeside.h"
#include "app/AllMigrations.h"
#include "core/ProcessSetup.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "frontdesk/FrontCashier.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Builds one server database holding tables and their open lines, then times choosing a single
// table and reading its bill back. The fixture is created once and shared by every run, so a run
// has to leave the data as it found it: the second callback takes the choice back before the table
// is chosen again. Seeding, choosing and undoing must all use the same workstation name. The exit
// code comes from the bench helper, after the library has shut down.
constexpr int kTables = 300;
constexpr int kLinesPerTable = 100;
const QString Ws = QStringLiteral("bench-workstation");

QString tableOf(int i) { return QString::number(1000 + i); }

struct Fixture {
    QTemporaryDir dir;
    TempProgramFolder folder;
    Settings settings;
    // Declared after the temporary folder, so it is destroyed before the folder that may hold its
    // SQLite file.
    db::Database server{QStringLiteral("cashier-bench")};
    Fixture()
    {
        Settings::setInstance(&settings);
        registerAllMigrations();
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        if (p.engine == db::Engine::SQLite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        server.open(p);
        db::migrate(server, db::registeredMigrations(db::Side::Server));

        // One transaction spans all 30,300 inserts; without it each insert would commit on its own
        // and seeding would be far slower.
        db::Transaction tx(server);
        QSqlQuery table(server.handle());
        table.prepare(QStringLiteral("insert into ftb(xh,fjh,fjmc,fjzt,ftlx,sfjf,bxfy,zdlsh,sgdh,xhrs,fwy,rq,djsj)"
                                     " values(?,?,?,'占用','包厢',?,6,?,'',4,'服务员','2026-03-01','2026-03-01 18:00:00')"));
        QSqlQuery line(server.handle());
        // The seven placeholders are filled by position, so the bindings below must keep the order
        // of the column list.
        line.prepare(QStringLiteral("insert into ftxhmxlsb(xh,fjh,fjmc,zdlsh,reallsh,rs,djsj,djrq,czy,xmmc,xmmcbz,sl,yfhdj,"
                                    "xsje,zkd,zkhje,zkdj,fwy,dyf,dw,dl,xl)"
                                    " values(?,?,?,?,?,4,'2026-03-01 18:05:00','2026-03-01','kvq',?,?,1,12.5,12.5,10,12.5,"
                                    "12.5,'服务员','否','份','厨部','热菜')"));
        for (int t = 0; t < kTables; ++t) {
            // The counter is zero-padded to five digits: t = 7 gives table 1007 and bill
            // XH26030100100007.
            const QString fjh = tableOf(t), bill = QStringLiteral("XH260301001%1").arg(t, 5, 10, QLatin1Char('0'));
            table.addBindValue(t + 1);
            table.addBindValue(fjh);
            table.addBindValue(fjh + QStringLiteral(" 包厢"));
            table.addBindValue(true);
            table.addBindValue(bill);
            table.exec();
            for (int l = 0; l < kLinesPerTable; ++l) {
                line.addBindValue(l + 1);
                line.addBindValue(fjh);
                line.addBindValue(fjh + QStringLiteral(" 包厢"));
                line.addBindValue(bill);
                line.addBindValue(bill);
                line.addBindValue(QStringLiteral("菜%1").arg(l));
                line.addBindValue(QStringLiteral("菜%1").arg(l));
                line.exec();
            }
        }
        tx.commit();
        // Runs after the commit, so the planner's statistics describe the filled tables.
        db::Query(server, QStringLiteral("analyze")).exec();
        FrontCashier::listCandidates(server, Ws);
    }
    ~Fixture() { TestEngine::dispose(server); }
};

Fixture &fixture()
{
    // Built on the first call, which comes after main has created the application object that Qt's
    // SQL drivers need.
    static Fixture f;
    return f;
}

// What the cashier runs on a double click: the choice in its transaction,
// then the chosen tables, the lines, the tables left and the total; beside it,
// the statements it sent, replayed bare from the same state.
void ChooseTableOfHundredLines(benchmark::State &state)
{
    Fixture &f = fixture();
    // A fixed moment instead of the clock, 166 minutes after the 18:00 stored with each table.
    const FrontCashier::Moment at{QDateTime(QDate(2026, 3, 1), QTime(20, 46)), QStringLiteral("收银员"), 45};
    const QString fjh = tableOf(7);
    bare::measureRedone(state, "cashier chooses a table of 100 lines", 100, [&] {
        // A refusal throws, so a choice that did nothing cannot pass for a fast one.
        if (FrontCashier::choose(f.server, Ws, fjh, at)) throw std::runtime_error("refused");
        benchmark::DoNotOptimize(FrontCashier::chosen(f.server, Ws).size());
        benchmark::DoNotOptimize(FrontCashier::lines(f.server, Ws, FrontCashier::LineOrder::ByTable).size());
        benchmark::DoNotOptimize(FrontCashier::candidates(f.server, Ws).size());
        benchmark::DoNotOptimize(FrontCashier::total(f.server, Ws).units());
    }, [&] { FrontCashier::unchoose(f.server, Ws, fjh); });
}
BENCHMARK(ChooseTableOfHundredLines)->Unit(benchmark::kMillisecond)->Iterations(bare::iterations(20));

} // namespace

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bare::finish();
}
