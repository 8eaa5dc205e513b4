// A 1,000-line list with a group per 50 lines rendered to PDF (budget: 2 s).
// No bare side: nothing plainer draws the same pages.
#include "BareBeside.h"
#include "core/ProcessSetup.h"
#include "core/report/Renderer.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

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
    l.addBand(BandKind::GroupFooter, 7).sum(QRectF(110, 0, 30, 7), QStringLiteral("je"), QStringLiteral("0.00"));
    l.addBand(BandKind::Summary, 8).sum(QRectF(110, 0, 30, 8), QStringLiteral("je"), QStringLiteral("0.00"));
    l.addBand(BandKind::PageFooter, 8).expr(QRectF(0, 0, 190, 8), QStringLiteral("第[page]页 共[pages]页"));
    auto rows = std::make_shared<RecordRows>();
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
    const report::Document doc = listOf(1000);
    const int runs = int(state.max_iterations);
    bare::guarded(state, "1,000 lines rendered to PDF", bare::Bound(2000), [&](bare::Figures &f) {
        for (int i = 0; i < runs; ++i)
            f.own.push_back(bare::timed([&] {
                const report::Renderer r(doc);
                if (!r.toPdf(dir.filePath(QStringLiteral("bench.pdf")))) throw std::runtime_error("no PDF written");
            }));
    });
}
BENCHMARK(BM_ThousandRowsToPdf)->Iterations(5)->Unit(benchmark::kMillisecond);

}

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return bare::finish();
}
