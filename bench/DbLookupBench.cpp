// A card typed at the top-up counter, looked up through the program's own
// layers on the clinic's card table (200,001 cards at ten times a busy
// clinic), beside the statements it sent, replayed bare. PostgreSQL when
// VELMORA_TEST_PG is set; VELMORA_BENCH_SCALE=small runs it on a few hundred rows.
#include "BareBeside.h"
#include "FilledServer.h"
#include "core/ProcessSetup.h"
#include "data/ClinicData.h"
#include "members/TopUp.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

FilledServer &fixture()
{
    static FilledServer f(QStringLiteral("lookup-bench"));
    return f;
}

void CardLookUp(benchmark::State &state)
{
    FilledServer &f = fixture();
    int n = 0;
    bare::measure(state, "card look-up at the top-up counter", 20, [&] {
        const Rows rows = TopUp(f.db).lookUp(ClinicData::card(1 + (n++ * 104729) % f.scale.cards));
        if (rows.size() != 1) throw std::runtime_error("card not found");
    });
}
BENCHMARK(CardLookUp)->Unit(benchmark::kMillisecond)->Iterations(bare::small() ? 20 : 200);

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
