// The charge-detail screen asked for about 60,000 lines and exporting them as
// a spreadsheet file, from the click on 查询 to the file written (budget: 2 s),
// beside the statements it sent, replayed bare, and its file's bytes written
// through a plain buffered writer; under it, the export's write calls beyond
// one a 64 KiB block of its file. The clinic's own data at ten times a busy
// clinic; PostgreSQL when VELMORA_TEST_PG is set; VELMORA_BENCH_SCALE=small
// runs it on a few hundred rows.
#include "BareBeside.h"
#include "app/AllMigrations.h"
#include "clinic/ui/ChargeDetailScreen.h"
#include "core/ProcessSetup.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/RowsModel.h"
#include "core/ui/DateBox.h"
#include "data/ClinicData.h"
#include "support/DbFixture.h"
#include "support/FakeDesktop.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <climits>
#include <benchmark/benchmark.h>

namespace {

struct Fixture {
    QTemporaryDir dir;
    TempProgramFolder folder;
    Settings settings;
    DataModule data;
    ClinicData::Scale scale = bare::small() ? ClinicData::Scale::small() : ClinicData::Scale::full();
    Fixture()
    {
        Settings::setInstance(&settings);
        Session::current().BusinessDate = scale.lastDay;
        registerAllMigrations();
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        if (p.engine == db::Engine::SQLite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        data.connectServer(p);
        data.openLocal();
        ClinicData::fill(data.server(), scale);
    }
    ~Fixture() { TestEngine::dispose(data.server()); }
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

// The write calls this process has made, as the kernel counts them.
qint64 writeCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) throw std::runtime_error("no /proc/self/io");
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("syscw:")) return line.mid(6).trimmed().toLongLong();
    throw std::runtime_error("no write count in /proc/self/io");
}

void ChargeLinesToXls(benchmark::State &state)
{
    Fixture &f = fixture();
    const ClinicData::Scale &s = f.scale;
    const int lines = s.vouchers * s.linesPerVoucher;
    // As many days as make most of a sheet (65,535 records at most).
    const int days = std::clamp(int(60000LL * s.days / std::max(1, lines)), 1, s.days);
    PromptScope prompt;
    DesktopScope desktop;
    const QString file = f.dir.filePath(QStringLiteral("lines.xls"));
    ChargeDetailScreen screen;
    screen.resize(1366, 768);
    screen.show();
    screen.from->setDate(s.lastDay.addDays(-(days - 1)));
    screen.to->setDate(s.lastDay);
    bare::SameBytes sheet{file, f.dir.filePath(QStringLiteral("bare.xls")), {}};
    const bare::Bound bound(2000, 4,
                            "as the export without a screen, and the screen's 查询 fills, sizes and paints its grid and totals "
                            "first (more than half of the small data's figure)");
    bare::measure(state, "charge-detail lines found and exported (whole)", bound, [&] {
        QFile::remove(file);
        prompt->files.push_back(file);
        screen.findButton->click();
        screen.exportButton->click();
        if (!QFileInfo::exists(file) || screen.rows->rowCount() == 0) throw std::runtime_error("nothing was exported");
    }, {INT_MAX, [&] { sheet.take(); }, [&] { sheet.write(); }});
    std::printf("%d rows exported\n", screen.rows->rowCount());
    // On the small data a write call for every record the file holds costs
    // less than the screen's painting varies. The process's own count of its
    // writes does not vary: one a block of the file, and a few besides.
    bare::count("  of it, writes beyond one a 64 KiB block (count)", 20, [&] {
        screen.findButton->click();
        QFile::remove(file);
        prompt->files.push_back(file);
        const qint64 before = writeCalls();
        screen.exportButton->click();
        const qint64 writes = writeCalls() - before;
        const qint64 blocks = (QFileInfo(file).size() + 65535) / 65536;
        return double(writes - blocks);
    });
}
BENCHMARK(ChargeLinesToXls)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtureSlot().reset();
    return bare::finish();
}
