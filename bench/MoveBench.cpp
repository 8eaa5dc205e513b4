// The move of a clinic's SQLite file to the shared server at ten times a busy
// clinic, as the benchmarks fill one (200,000 cards, 400,000 treatment
// vouchers of five lines, 1,000,000 top-ups, 500,000 stock lines, 100,000
// records and appointments): the seconds the fill and the move take, and the
// rows carried a second. The move is held to ten minutes, which a move that
// waits for the server once a row exceeds. It needs the PostgreSQL server
// named by VELMORA_TEST_PG (skipped otherwise); VELMORA_BENCH_SCALE=small
// runs it on a few hundred rows a table.
#include "BareBeside.h"
#include "app/AllMigrations.h"
#include "app/MoveToPostgres.h"
#include "core/ProcessSetup.h"
#include "core/Settings.h"
#include "core/db/Schema.h"
#include "data/ClinicData.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    QCoreApplication app(argc, argv);
    if (!TestEngine::postgres()) {
        std::printf("skipped: VELMORA_TEST_PG names the PostgreSQL server the move goes to\n");
        return 77;
    }
    QTemporaryDir dir;
    TempProgramFolder folder;
    Settings settings;
    Settings::setInstance(&settings);
    registerAllMigrations();
    const QString file = QDir(dir.path()).filePath(QStringLiteral("hqlndb.db"));
    QElapsedTimer clock;
    clock.start();
    {
        db::Database source(QStringLiteral("move_bench_source"));
        db::ConnectParams s;
        s.sqliteFile = file;
        source.open(s);
        db::migrate(source, db::registeredMigrations(db::Side::Server));
        ClinicData::fill(source, bare::small() ? ClinicData::Scale::small() : ClinicData::Scale::full());
    }
    const double fillS = double(clock.restart()) / 1000;
    std::printf("filled the SQLite file in %.1f s (%.0f MB)\n", fillS, double(QFileInfo(file).size()) / 1e6);

    const db::ConnectParams target = TestEngine::freshServer(dir.path());
    qint64 rows = 0;
    const MoveToPostgres::Comparison c = MoveToPostgres::move(file, target, [&rows](const QString &line) {
        std::printf("%s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
        if (line.startsWith(QStringLiteral("Copying "))) rows = line.section(u' ', 1, 1).toLongLong();
    });
    const double moveS = double(clock.elapsed()) / 1000;
    {
        db::Database t(QStringLiteral("move_bench_target"));
        t.open(target);
        TestEngine::dispose(t);
    }
    const double budgetS = 600;
    std::printf("\nmoved %lld rows in %.1f s (%.0f rows a second); budget %.0f s: %s\n", static_cast<long long>(rows), moveS,
                double(rows) / std::max(moveS, 0.001), budgetS, moveS <= budgetS && c.same() ? "holds" : "EXCEEDS");
    return moveS <= budgetS && c.same() ? 0 : 1;
}
