// A 1,000-line list with a group per 50 lines rendered to PDF (budget: 2 s).
// No bare side: nothing plainer draws the same pages.
// A 300-line stock-out's print: filling its print tables is held to the
// time the same print takes to lay out and write its PDF.
#include "BareBeside.h"
#include "app/AllMigrations.h"
#include "core/DataModule.h"
#include "core/ProcessSetup.h"
#include "core/Settings.h"
#include "core/report/Renderer.h"
#include "core/report/ReportTemplate.h"
#include "inventory/StockDocPrint.h"
#include "inventory/StockDocument.h"
#include "support/DbFixture.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <optional>
#include <stdexcept>
#include <benchmark/benchmark.h>

namespace {

// Builds the layout and its data together, so the band fields and the record keys must stay
// spelled alike. The group key is 8 followed by i / 50 in five digits: 1,000 lines give 20 groups,
// from 800000 to 800019.
report::Document listOf(int n)
{
    using namespace report;
    Layout l;
    l.title = QStringLiteral("基准报表");
    l.addBand(BandKind::Title, 12).text(QRectF(0, 0, 190, 12), QStringLiteral("消费明细报表")).size(16).centred();
    l.addColumns({{QStringLiteral("卡号"), QStringLiteral("khkh"), 30},
                  {QStringLiteral("项目名称"), QStringLiteral("xmmc"), 60},
                  {QStringLiteral("数量"), QStringLiteral("sl"), 20},
                  {QStringLiteral("金额"), QStringLiteral("je"), 30, QStringLiteral("0.00")},
                  {QStringLiteral("日期"), QStringLiteral("rq"), 40}},
                 7, 6);
    l.groups.append({QStringLiteral("khkh")});
    // The box starts at 110 because the three columns before the amount are 30, 60 and 20 wide;
    // change a column's width and both sums must move with it.
    l.addBand(BandKind::GroupFooter, 7).sum(QRectF(110, 0, 30, 7), QStringLiteral("je"), QStringLiteral("0.00"));
    l.addBand(BandKind::Summary, 8).sum(QRectF(110, 0, 30, 8), QStringLiteral("je"), QStringLiteral("0.00"));
    l.addBand(BandKind::PageFooter, 8).expr(QRectF(0, 0, 190, 8), QStringLiteral("第[page]页 共[pages]页"));
    auto rows = std::make_shared<RecordRows>();
    // Lines of one group lie next to each other, since i / 50 never falls. The amounts run from
    // 0.25 to 299.25 and then start over, so the first group adds up to 1237.50.
    for (int i = 0; i < n; ++i)
        rows->append({{QStringLiteral("khkh"), QStringLiteral("8%1").arg(i / 50, 5, 10, QLatin1Char('0'))},
                      {QStringLiteral("xmmc"), QStringLiteral("推拿按摩%1").arg(i)},
                      {QStringLiteral("sl"), 1},
                      {QStringLiteral("je"), QStringLiteral("%1.25").arg(i % 300)},
                      {QStringLiteral("rq"), QDate(2024, 5, 6)}});
    return Document::of(l, rows);
}

void BM_ThousandRowsToPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    // Built once, outside the timing, so making the rows does not count towards the budget.
    const report::Document doc = listOf(1000);
    const int runs = int(state.max_iterations);
    bare::guarded(state, "1,000 lines rendered to PDF", bare::Bound(2000), [&](bare::Figures &f) {
        for (int i = 0; i < runs; ++i)
            f.own.push_back(bare::timed([&] {
                // A new renderer for each run, so that its construction is timed along with the
                // writing.
                const report::Renderer r(doc);
                if (!r.toPdf(dir.filePath(QStringLiteral("bench.pdf")))) throw std::runtime_error("no PDF written");
            }));
    });
}
BENCHMARK(BM_ThousandRowsToPdf)->Iterations(5)->Unit(benchmark::kMillisecond);

// Prepares a stock-out of 300 lines in the local database, then times two halves of its print by
// turns: the fill, and the layout with the PDF.
void BM_StockDocumentFillBesideItsPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    TempProgramFolder folder;
    Settings settings;
    Settings::setInstance(&settings);
    DataModule data;
    registerAllMigrations();
    db::ConnectParams p = TestEngine::freshServer(dir.path());
    if (p.engine == db::Engine::SQLite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
    data.connectServer(p);
    data.openLocal();
    db::Database &local = data.local();
    const QString name = StockDocPrint::templateName(StockDocKind::Out, QStringLiteral("1"));
    // Copied from the source tree under the same name that is later handed to
    // StockDocPrint::document, which must find a template or the run throws.
    report::ReportTemplate::load(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/program/report/") + name)
        .save(report::ReportTemplate::fileOf(name));
    StockDocHeader h;
    h.kind = StockDocKind::Out;
    h.number = QStringLiteral("CK2612140010001");
    h.date = QStringLiteral("2026-12-14");
    h.partnerCode = QStringLiteral("K01");
    h.partnerName = QStringLiteral("城东门诊部");
    StockWorkTable work(local, h.kind);
    for (int i = 0; i < 300; ++i) {
        StockWorkTable::NewLine l;
        l.spbh = QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0'));
        l.spmc = QStringLiteral("当归片%1").arg(i);
        l.dw = QStringLiteral("盒");
        l.sl = 1 + i % 7;
        l.dj = Money::fromInt(12 + i % 30);
        l.je = l.dj.times(l.sl);
        work.addLine(h, l, QStringLiteral("张三"));
    }
    const int runs = int(state.max_iterations);
    // The own side is the fill; the side beside it the same print's layout and PDF.
    bare::guarded(state, "300-line stock-out fill (beside: layout + PDF)",
                  bare::Bound(bare::NoBudget, 1.0, "no longer than the print's own layout and PDF", 0), [&](bare::Figures &f) {
                      for (int i = 0; i < runs; ++i) {
                          // A fill that reports failure throws, so a quick return with nothing
                          // done cannot pass for a fast one.
                          f.own.push_back(bare::timed([&] {
                              if (!StockDocPrint::fill(local, h, QStringLiteral("9"), QStringLiteral("张三"), {}))
                                  throw std::runtime_error("nothing filled");
                          }));
                          // Declared outside both timings because the renderer made in the first
                          // is used in the second.
                          std::optional<report::Renderer> r;
                          const double layout = bare::timed([&] {
                              const auto doc = StockDocPrint::document(local, name);
                              if (!doc) throw std::runtime_error("no template");
                              r.emplace(*doc);
                          });
                          const double pdf = bare::timed([&] {
                              if (!r->toPdf(dir.filePath(QStringLiteral("stock.pdf")))) throw std::runtime_error("no PDF written");
                          });
                          // One figure for each fill, the two parts added: a layout of 30 ms and a
                          // PDF of 50 ms allow the fill 80 ms at the ratio of 1.0.
                          f.bare.push_back(layout + pdf);
                      }
                  });
    TestEngine::dispose(data.server());
}
BENCHMARK(BM_StockDocumentFillBesideItsPdf)->Iterations(5)->Unit(benchmark::kMillisecond);

}

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    // Must be set before the QGuiApplication is constructed, which picks its platform plugin then;
    // with offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return bare::finish();
}
