// A goods sheet of 60,000 new rows imported (the catalogue at ten times a busy
// clinic beside it), from the file read to the last row stored, beside the
// same rows inserted bare: the import's own inserts, captured, replayed in
// transactions of as many rows, without its look-ups and savepoints.
// PostgreSQL when VELMORA_TEST_PG is set; VELMORA_BENCH_SCALE=small imports
// 600 rows.
#include "BareBeside.h"
#include "FilledServer.h"
#include "core/ProcessSetup.h"
#include "core/db/Query.h"
#include "core/spreadsheet/BiffWriter.h"
#include "inventory/GoodsImport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

FilledServer &fixture()
{
    static FilledServer f(QStringLiteral("goods-import-bench"));
    return f;
}

int rowCount() { return bare::small() ? 600 : 60000; }

QString sheet(FilledServer &f)
{
    const QString file = f.dir.filePath(QStringLiteral("goods.xls"));
    auto h = BiffCreateFile(file);
    const QStringList header{"商品编号", "商品名称", "规格型号", "单位", "进价", "售价", "备注", "", "期初数量"};
    for (int c = 0; c < header.size(); ++c) BiffWriteLabel(*h, 0, c, header[c]);
    for (int i = 1; i <= rowCount(); ++i) {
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

void ImportGoods(benchmark::State &state)
{
    FilledServer &f = fixture();
    // No budget of its own: the import shows how far it is, and what it takes
    // is its inserts' (on SQLite a statement journal for every index page an
    // insert touches, the bare side's as much).
    const bare::Bound bound(bare::NoBudget, 2,
                            "the import reads the file in a child process, looks each code up, keeps a savepoint a row and "
                            "makes each name's pinyin: the bare side only inserts the rows");
    bare::guarded(state, "60,000 goods rows imported (600 small)", bound, [&](bare::Figures &figures) {
        const QString file = sheet(f);
        for (int i = 0; i < bare::iterations(3); ++i) {
            reset(f.db);
            bare::Statements statements;
            GoodsImport::Result result;
            figures.own.push_back(bare::timed([&] {
                statements = bare::capture([&] {
                    result = GoodsImport::run(f.db, file, {0, QStringLiteral("所有")}, QStringLiteral("总店"),
                                              QStringLiteral("002"));
                });
            }));
            if (result.imported != rowCount() || !result.skippedText().isEmpty())
                throw std::runtime_error(("imported " + QString::number(result.imported) + " " + result.skippedText()).toStdString());
            const bare::Statements inserts = insertsOnly(statements);
            if (i == 0) bare::show("goods import, inserts", inserts);
            reset(f.db);
            bare::prepareKept(inserts);
            figures.bare.push_back(bare::timed([&] { bare::replay(inserts); }));
        }
        reset(f.db);
    });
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
