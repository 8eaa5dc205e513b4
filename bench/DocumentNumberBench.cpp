// The next treatment-voucher number late in a busy day beside its cost at the
// day's start: on the clinic's history (bench/data) one operator has charged
// 20 vouchers of ten lines that day, another 2,000. Each figure is the median
// of the program's draw beside its statement run bare; a line holds the late
// draw within 2× of the early one, since a draw that read the day's documents
// would grow with them (inside a charge's transaction, its card held), and the
// last within 3× of one voucher read by its key, since one that read the
// table would cost both draws alike. PostgreSQL when VELMORA_TEST_PG is set; VELMORA_BENCH_SCALE=small runs
// it on a few hundred rows a table, the busy day as busy.
#include "BareBeside.h"
#include "FilledServer.h"
#include "core/DocumentNumbers.h"
#include "core/ProcessSetup.h"
#include "core/db/InsertRows.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "data/ClinicData.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLinesEach = 10;
// Operators the generator has none of.
const QString kQuietOperator = QStringLiteral("901");
const QString kBusyOperator = QStringLiteral("902");
const char *const kEarly = "charge: voucher number after 20 vouchers";
const char *const kLate = "charge: voucher number after 2,000 vouchers";

struct Fixture : FilledServer {
    Fixture() : FilledServer(QStringLiteral("number-bench"))
    {
        charge(kQuietOperator, 20);
        charge(kBusyOperator, 2000);
        // The engine's figures of the tables as they now stand; of these alone,
        // where other tests share the server.
        for (const char *table : {"xhpzhhz", "xhpzh"}) db::Query(db, QStringLiteral("analyze ") + QLatin1String(table)).exec();
    }

    // `vouchers` of the last day, each its own row and its lines, as a charge
    // stores them.
    void charge(const QString &op, int vouchers)
    {
        const QDate day = scale.lastDay;
        const QString pre = DocumentNumbers::prefix(DocumentNumbers::Kind::TreatmentVoucher, day, op);
        auto number = [&](int v) { return pre + QString::number(v + 1).rightJustified(5, u'0'); };
        auto card = [&](int v) { return ClinicData::card(1 + v % scale.cards); };
        auto at = [&](int v) { return QDateTime(day, QTime(8, 0).addSecs(v * 12)); };
        db::Transaction t(db);
        db::insertRows(db, QStringLiteral("insert into xhpzhhz(xhpzh, khkh, drq, rq, xhje, yhhje, xhzt, fdmc, jsr)"),
                       QStringLiteral("(:n, :k, :d, :t, 100, 100, '正常消费', :b, :o)"), vouchers,
                       [&](db::Query &q, int v, const db::RowName &name) {
                           q.bind(name("n"), number(v)).bind(name("k"), card(v)).bind(name("d"), day);
                           q.bind(name("t"), at(v)).bind(name("b"), ClinicData::branch(0)).bind(name("o"), op);
                       });
        db::insertRows(db,
                       QStringLiteral("insert into xhpzh(xhpzh, khkh, dxhrq, xhrq, xmmc, sl, dj, xhje, yhhje, xhzt, fdmc)"),
                       QStringLiteral("(:n, :k, :d, :t, :x, 1, 10, 10, 10, '正常消费', :b)"), vouchers * kLinesEach,
                       [&](db::Query &q, int i, const db::RowName &name) {
                           const int v = i / kLinesEach;
                           q.bind(name("n"), number(v)).bind(name("k"), card(v)).bind(name("d"), day);
                           q.bind(name("t"), at(v)).bind(name("x"), ClinicData::goodsCode(i % kLinesEach));
                           q.bind(name("b"), ClinicData::branch(0));
                       });
        t.commit();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void draw(benchmark::State &state, const char *what, const QString &op)
{
    Fixture &f = fixture();
    bare::measure(state, what, 20, [&] {
        benchmark::DoNotOptimize(
            DocumentNumbers::next(f.db, DocumentNumbers::Kind::TreatmentVoucher, f.scale.lastDay, op));
    });
}

void AtTheDaysStart(benchmark::State &state) { draw(state, kEarly, kQuietOperator); }
void LateInABusyDay(benchmark::State &state) { draw(state, kLate, kBusyOperator); }
BENCHMARK(AtTheDaysStart)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(LateInABusyDay)->Unit(benchmark::kMillisecond)->Iterations(200);

// The late draw beside the early one. One statement's figure, of 200 runs
// each: a difference within a tenth of a millisecond of the medians or of
// the best runs, whichever is nearer, is the machine's. A draw that reads the
// busy day's 2,000 numbers costs a third of a millisecond more on the small
// data, where half a millisecond let it pass.
void lateBesideEarly()
{
    const bare::Line *early = nullptr, *late = nullptr;
    for (const bare::Line &l : bare::lines()) {
        if (l.what == kEarly) early = &l;
        if (l.what == kLate) late = &l;
    }
    if (!early || !late || !early->failure.empty() || !late->failure.empty()) return;
    bare::lines().append(bare::Line{"  the late draw beside the early one", late->ms, early->ms,
                                    bare::Bound(bare::NoBudget, 2.0, "beside the draw after 20 vouchers, not a bare replay", 0.1),
                                    std::string(), late->bestMs, early->bestMs});
}

// The late draw beside one voucher read by its key, bare, as often: a draw
// that reads the table (its numbers' index missing) costs the early draw as
// much, and a key's read never does.
void lateBesideOneVoucher()
{
    const char *what = "  the late draw beside one voucher read by its key";
    const bare::Line *late = nullptr;
    for (const bare::Line &l : bare::lines())
        if (l.what == kLate) late = &l;
    if (!late || !late->failure.empty()) return;
    QSqlQuery q(fixture().db.handle());
    q.setForwardOnly(true);
    std::vector<double> read;
    bool ok = q.prepare(QStringLiteral("select xhpzh from xhpzhhz where iid = ?"));
    for (int i = 0; ok && i < 200; ++i)
        read.push_back(bare::timed([&] {
            q.bindValue(0, 1 + (i * 7) % 2000);
            ok = q.exec() && q.next();
            if (ok) benchmark::DoNotOptimize(q.value(0));
            q.finish();
        }));
    if (!ok) {
        bare::lines().append(bare::Line{what, 0, 0, bare::NoBudget, ("cannot read a voucher: " + q.lastError().text()).toStdString()});
        return;
    }
    bare::lines().append(bare::Line{what, late->ms, bare::median(read),
                                    bare::Bound(bare::NoBudget, 3.0, "beside a read by the key, not a bare replay",
                                                bare::small() ? 0.1 : -1),
                                    std::string(), late->bestMs, bare::best(read)});
}

} // namespace

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    lateBesideEarly();
    lateBesideOneVoucher();
    return bare::finish();
}
