// A goods sheet of 60,000 new rows imported (the catalogue at ten times a busy
// clinic beside it), from the file read to the last row stored, beside the
// same rows inserted bare: the import's own inserts, captured, replayed in
// transactions of as many rows, without its look-ups and savepoints; and what
// a row sends beyond the import's fixed costs: its statements, and on
// PostgreSQL the round trips they take.
// PostgreSQL when VELMORA_TEST_PG is set; VELMORA_BENCH_SCALE=small imports
// 600 rows.
#include "BareBeside.h"
#include "FilledServer.h"
#include "core/ProcessSetup.h"
#include "core/db/Query.h"
#include "core/spreadsheet/BiffWriter.h"
#include "inventory/GoodsImport.h"
#include "support/RoundTrips.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

// Goods filed three levels down, as a clinic files them: the import reads
// the category's ancestors, which the top category has none of.
struct Fixture : FilledServer {
    Fixture() : FilledServer(QStringLiteral("goods-import-bench"))
    {
        db::Query(db, QStringLiteral("insert into jf_qybsp(ID, PID, Caption2) values(1, 0, '商品'), (2, 1, '护理'), "
                                     "(3, 2, '精油')"))
            .exec();
    }
};

FilledServer &fixture()
{
    static Fixture f;
    return f;
}

int rowCount() { return bare::small() ? 600 : 60000; }

GoodsImport::Result import(FilledServer &f, const QString &file)
{
    return GoodsImport::run(f.db, file, {3, QStringLiteral("精油")}, QStringLiteral("总店"), QStringLiteral("002"));
}

QString sheet(FilledServer &f, int rows)
{
    const QString file = f.dir.filePath(QStringLiteral("goods%1.xls").arg(rows));
    auto h = BiffCreateFile(file);
    const QStringList header{"商品编号", "商品名称", "规格型号", "单位", "进价", "售价", "备注", "", "期初数量"};
    for (int c = 0; c < header.size(); ++c) BiffWriteLabel(*h, 0, c, header[c]);
    for (int i = 1; i <= rows; ++i) {
        BiffWriteLabel(*h, i, 0, QStringLiteral("IMP%1").arg(i, 6, 10, QChar(u'0')));
        BiffWriteLabel(*h, i, 1, QStringLiteral("导入商品%1").arg(i));
        BiffWriteLabel(*h, i, 2, QStringLiteral("%1ml").arg(i % 500));
        BiffWriteLabel(*h, i, 3, QStringLiteral("瓶"));
        BiffWriteNumber(*h, i, 4, 10 + i % 90 + 0.5);
        BiffWriteNumber(*h, i, 5, 20 + i % 90);
        BiffWriteInteger(*h, i, 8, i % 50);
    }
    if (!BiffCloseFile(*h)) throw std::runtime_error("cannot write the sheet");
    return file;
}

// The rows the run made go, so that the next run makes them anew.
void reset(db::Database &db)
{
    db::Transaction t(db);
    db::Query(db, QStringLiteral("delete from dd_kcb where spbh like 'IMP%'")).exec();
    db::Query(db, QStringLiteral("delete from dd_spmcb where spbh like 'IMP%'")).exec();
    t.commit();
}

// Inserts and the transactions around them: what storing the rows takes at least.
bare::Statements insertsOnly(const bare::Statements &all)
{
    bare::Statements out;
    for (const bare::Statement &s : all) {
        const QString sql = s.sql.trimmed().toLower();
        if (sql.startsWith(u"insert") || (bare::transactionControl(s.sql) && !sql.startsWith(u"pragma"))) out << s;
    }
    return out;
}

// One import of `rows` rows beside its inserts replayed bare, from a
// catalogue without them.
std::pair<double, double> importOnce(FilledServer &f, const QString &file, int rows, bool show)
{
    reset(f.db);
    bare::Statements statements;
    GoodsImport::Result result;
    const double own = bare::timed([&] {
        statements = bare::capture([&] {
            result = import(f, file);
        });
    });
    if (result.imported != rows || !result.skippedText().isEmpty())
        throw std::runtime_error(("imported " + QString::number(result.imported) + " " + result.skippedText()).toStdString());
    const bare::Statements inserts = insertsOnly(statements);
    if (show) bare::show("goods import, inserts", inserts);
    reset(f.db);
    bare::prepareKept(inserts);
    const double bareMs = bare::timed([&] { bare::replay(inserts); });
    bare::kept().clear();
    return {own, bareMs};
}

// What an import of `rows` rows sends: its statements, and on PostgreSQL the
// round trips they take. Untimed: the protocol trace slows the connection.
std::pair<int, int> sentBy(FilledServer &f, const QString &file, int rows)
{
    reset(f.db);
    std::pair<int, int> sent{0, 0};
    GoodsImport::Result result;
    if (f.db.engine() == db::Engine::PostgreSQL) {
        RoundTrips trips(f.db);
        result = import(f, file);
        sent = {trips.statements(), trips.roundTrips()};
    } else
        sent.first = int(bare::capture([&] { result = import(f, file); }).size());
    if (result.imported != rows) throw std::runtime_error("the import stored another number of rows");
    return sent;
}

void ImportGoods(benchmark::State &state)
{
    FilledServer &f = fixture();
    // No budget of its own: the import shows how far it is, and what it takes
    // is its inserts' (on SQLite a statement journal for every index page an
    // insert touches, the bare side's as much).
    // On PostgreSQL's small data a row's savepoint (a subtransaction there)
    // and its look-up cost the server as much as its two inserts into tables
    // of a few hundred rows, the bare side's only work: measured 2.0-3.8x on
    // two busy cores. At ten times the tables' indexes are most of both sides.
    const bool smallServer = bare::small() && f.db.engine() == db::Engine::PostgreSQL;
    const bare::Bound bound(bare::NoBudget, smallServer ? 4 : 2,
                            "the import reads the file in a child process, looks each code up, keeps a savepoint a row and "
                            "makes each name's pinyin: the bare side only inserts the rows; on the small data, each side "
                            "beyond its import of one row");
    bare::guarded(state, "60,000 goods rows imported (600 small)", bound, [&](bare::Figures &figures) {
        const QString file = sheet(f, rowCount());
        // At 600 rows the import's fixed costs (its child process, the
        // category's ancestors, its first statements) are most of its time,
        // and a busy machine doubles them where the bare side has none: the
        // short run holds what the rows cost, each side less its one-row import.
        const QString one = bare::small() ? sheet(f, 1) : QString();
        for (int i = 0; i < bare::iterations(3); ++i) {
            auto [own, bareMs] = importOnce(f, file, rowCount(), i == 0);
            if (bare::small()) {
                const auto [ownFixed, bareFixed] = importOnce(f, one, 1, false);
                own -= ownFixed;
                bareMs -= bareFixed;
            }
            figures.own.push_back(own);
            figures.bare.push_back(bareMs);
        }
        reset(f.db);
    });
    // The times above hold little on the small data: a look-up more a row
    // costs the server about what the bare side's inserts do. What a row
    // sends beyond the import's fixed costs does not vary with the machine:
    // a savepoint, its code's look-up, two inserts and the release, and on
    // PostgreSQL a wait at the look-up and one at the release.
    try {
        constexpr int counted = 600;
        const auto [statements, trips] = sentBy(f, sheet(f, counted), counted);
        const auto [oneStatements, oneTrips] = sentBy(f, sheet(f, 1), 1);
        reset(f.db);
        const double rows = counted - 1;
        bare::lines().append(bare::Line{"  of it, statements a row (count)", (statements - oneStatements) / rows, 0,
                                        bare::Bound(6), {}});
        if (f.db.engine() == db::Engine::PostgreSQL)
            bare::lines().append(bare::Line{"  of it, round trips a row (count)", (trips - oneTrips) / rows, 0,
                                            bare::Bound(3), {}});
    } catch (const std::exception &e) {
        bare::lines().append(bare::Line{"  of it, statements a row (count)", 0, 0, bare::NoBudget, e.what()});
    }
}
BENCHMARK(ImportGoods)->Unit(benchmark::kMillisecond)->Iterations(1);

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
