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

// Each side looks up a card of its own that no run looked up before: the bare
// side replays the first look-up's statements with another card's number in
// their values. Replaying the first card every time, it read the pages the
// run before had left in the processor's caches, which alone made it about
// two thirds of the program's figure (the same prepared statement in psql:
// 0.37 ms for one card again and again, 0.59 ms for a new card each time).
void CardLookUp(benchmark::State &state)
{
    FilledServer &f = fixture();
    const int iterations = int(state.max_iterations);
    int n = 0;
    auto nextCard = [&] { return ClinicData::card(1 + (n++ * 104729) % f.scale.cards); };
    auto lookUp = [&](const QString &card) {
        const Rows rows = TopUp(f.db).lookUp(card);
        if (rows.size() != 1) throw std::runtime_error("card not found");
    };
    const char *what = "card look-up at the top-up counter";
    // On the small data a look-up is a tenth of a millisecond, its figure the
    // median of many: a difference past a tenth is the layer's (a statement
    // prepared anew at each look-up waits for the server again), not the
    // machine's.
    bare::guarded(state, what, bare::Bound(20, 1.5, {}, bare::small() ? 0.1 : -1), [&](bare::Figures &figures) {
        const QString first = nextCard();
        const bare::Statements shape = bare::capture([&] { lookUp(first); });
        bare::show(what, shape);
        bare::prepareKept(shape);
        for (int i = 0; i < iterations; ++i) {
            const QString own = nextCard();
            figures.own.push_back(bare::timed([&] { lookUp(own); }));
            bare::Statements other = shape;
            const QString card = nextCard();
            for (bare::Statement &s : other)
                for (auto &value : s.values) value.second = value.second.toString().replace(first, card);
            figures.bare.push_back(bare::timed([&] { bare::replay(other); }));
        }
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
