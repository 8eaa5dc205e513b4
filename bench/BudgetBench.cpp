// The budgets at ten times a busy clinic, on the database the shared generator
// fills (bench/data): each figure is the median of the program's own path,
// printed beside the same statements run bare through QSqlQuery, the ratio
// and the budget. PostgreSQL when VELMORA_TEST_PG is set; VELMORA_BENCH_SCALE=small
// runs the same on a few hundred rows.
#include "app/AllMigrations.h"
#include "app/StartupReminders.h"
#include "clinic/ChargeDetailQuery.h"
#include "clinic/TreatmentCharge.h"
#include "clinic/TreatmentWorkTable.h"
#include "clinic/VisitHistory.h"
#include "core/DocumentNumbers.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/db/RowsModel.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "data/ClinicData.h"
#include "inventory/Goods.h"
#include "inventory/StockQueries.h"
#include "members/CardIssue.h"
#include "members/CardLoss.h"
#include "members/CardQueries.h"
#include "members/MemberTypes.h"
#include "members/PickLists.h"
#include "members/TopUp.h"
#include "members/TopUpVouchers.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Statements = QList<QPair<QString, QList<QPair<QString, QVariant>>>>;

struct Fixture {
    QTemporaryDir dir;
    TempProgramFolder folder;
    Settings settings;
    db::Database server{QStringLiteral("budget-bench")};
    db::Database local{QStringLiteral("budget-bench-local")};
    ClinicData::Scale scale = qEnvironmentVariable("VELMORA_BENCH_SCALE") == u"small" ? ClinicData::Scale::small()
                                                                                      : ClinicData::Scale::full();
    Fixture()
    {
        Settings::setInstance(&settings);
        Session::current().BusinessDate = scale.lastDay;
        Session::current().OperatorNameForRecords = ClinicData::operatorName(0);
        Session::current().OperatorId = ClinicData::operatorId(0);
        registerAllMigrations();
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        if (p.engine == db::Engine::SQLite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        server.open(p);
        db::migrate(server, db::registeredMigrations(db::Side::Server));
        db::ConnectParams l;
        l.engine = db::Engine::SQLite;
        l.sqliteFile = dir.filePath(QStringLiteral("local.db"));
        local.open(l);
        db::migrate(local, db::registeredMigrations(db::Side::Local));
        // The charge save's own work table lives here; its writes are set up
        // inside the timed part, so they should not wait for the disk.
        db::Query(local, QStringLiteral("pragma synchronous = off")).exec();
        QElapsedTimer t;
        t.start();
        ClinicData::fill(server, scale);
        std::printf("generated in %.1f s\n", double(t.elapsed()) / 1000);
    }
    ~Fixture() { TestEngine::dispose(server); }
};

// Made by the first benchmark that runs; gone before the application is,
// since after that its schema could no longer be dropped (and a full-scale
// one holds gigabytes of the server's disk).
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

struct Line {
    std::string what;
    double ms, bare, budget;
};
QList<Line> &summary()
{
    static QList<Line> s;
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

Statements capture(const std::function<void()> &f)
{
    Statements s;
    db::Query::setObserver([&s](db::Database &, const QString &sql, const QList<QPair<QString, QVariant>> &v) { s.append({sql, v}); });
    f();
    db::Query::setObserver(nullptr);
    return s;
}

// The statements as a bare program would run them: prepared, bound, every
// row and cell read by position. Statements read only in part stay open in
// `open`, as a grid keeps them.
void runBare(db::Database &db, const Statements &statements, int rowsEach = INT_MAX,
             std::vector<std::unique_ptr<QSqlQuery>> *open = nullptr)
{
    for (const auto &[sql, values] : statements) {
        auto q = std::make_unique<QSqlQuery>(db.handle());
        q->setForwardOnly(true);
        if (values.isEmpty()) q->exec(sql);
        else {
            q->prepare(sql);
            for (const auto &v : values) q->bindValue(v.first, v.second);
            q->exec();
        }
        const int n = q->record().count();
        bool more = true;
        for (int r = 0; r < rowsEach && (more = q->next()); ++r)
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(q->value(i));
        if (more && open) open->push_back(std::move(q));
    }
}

// Times `program` per iteration, then the statements it ran, bare, as often.
// A write runs inside a transaction that is rolled back, so every iteration
// does the same work (both for the program and bare). `close`, when given,
// runs after the clock stops: a list shown is timed until its first rows are
// on screen, not while the screen is closed (on PostgreSQL that reads the
// rest of the rows off the connection, for the program and bare alike).
void measure(benchmark::State &state, const char *what, double budgetMs, const std::function<void()> &program,
             bool write = false, int rowsEach = INT_MAX, const std::function<void()> &close = {})
{
    Fixture &f = fixture();
    std::vector<double> own, bare;
    Statements statements;
    std::vector<std::unique_ptr<QSqlQuery>> open;
    auto once = [&](const std::function<void()> &body) {
        QElapsedTimer t;
        double ms = 0;
        if (write) {
            db::Transaction tx(f.server);
            t.start();
            body();
            ms = double(t.nsecsElapsed()) / 1e6;
            tx.rollback();
        } else {
            t.start();
            body();
            ms = double(t.nsecsElapsed()) / 1e6;
        }
        if (close) close();
        open.clear();
        return ms;
    };
    once([&] { statements = capture(program); }); // warm-up, and what the program asks
    for (auto _ : state) own.push_back(once(program));
    for (size_t i = 0; i < own.size(); ++i)
        bare.push_back(once([&] { runBare(f.server, statements, rowsEach, close ? &open : nullptr); }));
    const double m = median(own), b = median(bare);
    state.counters["median_ms"] = m;
    state.counters["bare_ms"] = b;
    state.counters["ratio"] = b > 0 ? m / b : 0;
    state.counters["budget_ms"] = budgetMs;
    state.SetLabel(budgetMs >= 1e9 ? "no budget" : m < budgetMs ? "holds" : "EXCEEDS");
    summary().append({what, m, b, budgetMs});
}

const ClinicData::Scale &scale() { return fixture().scale; }
QString day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QDate monthStart() { return scale().lastDay.addDays(-30); }

void ChargeSave(benchmark::State &state)
{
    Fixture &f = fixture();
    int n = 0;
    measure(state, "10-line charge save", 50, [&] {
        TreatmentWorkTable work(f.local);
        work.clear();
        for (int i = 0; i < 10; ++i) {
            TreatmentLine l;
            l.spbh = ClinicData::goodsCode((n * 10 + i) % scale().goods);
            l.xmmc = l.spbh;
            l.dj = Money::fromInt(10);
            l.sl = 1;
            l.xhje = l.yhhje = Money::fromInt(10);
            l.fdmc = ClinicData::branch(0);
            l.sfkc = QStringLiteral("否");
            work.add(l);
        }
        ChargeForm form;
        form.card = ClinicData::card(2 + (10 * n++) % (scale().cards - 10)); // stored-value cards
        form.name = QStringLiteral("会员");
        form.discount = QStringLiteral("10");
        form.memberType = QStringLiteral("金卡");
        form.branch = ClinicData::branch(0);
        form.technicianNumber = QStringLiteral("J01");
        ChargeContext ctx;
        ctx.operatorId = ClinicData::operatorId(0);
        ctx.now = QDateTime(scale().lastDay, QTime(12, 0));
        const ChargePlan plan = TreatmentCharge::prepareSave(f.server, f.local, form);
        benchmark::DoNotOptimize(TreatmentCharge::save(f.server, f.local, plan, form, ctx).number);
    }, true);
}

void VoucherNumber(benchmark::State &state)
{
    Fixture &f = fixture();
    measure(state, "top-up/card issue: voucher number", 20, [&] {
        benchmark::DoNotOptimize(TopUpVouchers::addczpzh(f.server, scale().lastDay, ClinicData::operatorId(3)));
    });
}

void TreatmentNumber(benchmark::State &state)
{
    Fixture &f = fixture();
    measure(state, "charge: voucher number", 20, [&] {
        benchmark::DoNotOptimize(
            DocumentNumbers::next(f.server, DocumentNumbers::Kind::TreatmentVoucher, scale().lastDay, ClinicData::operatorId(3)));
    });
}

void TopUpWhole(benchmark::State &state)
{
    Fixture &f = fixture();
    int n = 0;
    measure(state, "top-up (whole: checks, voucher, card credit)", 50, [&] {
        TopUp topUp(f.server);
        const Rows rows = topUp.lookUp(ClinicData::card(2 + (10 * n++) % (scale().cards - 10)));
        if (rows.size() != 1) {
            state.SkipWithError("card not found");
            return;
        }
        TopUpForm form;
        form.cardNumber = rows[0]["khkh"];
        form.name = rows[0]["khmc"];
        form.phone = rows[0]["tell"];
        form.total = Money::fromDbText(rows[0]["cvalue"]).toPlainString();
        form.balance = Money::fromDbText(rows[0]["ye"]).toPlainString();
        form.countCard = rows[0]["sfcsk"] == QStringLiteral("是");
        form.branch = ClinicData::branch(0);
        form.cash = form.credited = QStringLiteral("100");
        if (!topUp.topUp(form).ok) state.SkipWithError("top-up refused");
    }, true);
}

void CardIssueWhole(benchmark::State &state)
{
    Fixture &f = fixture();
    static bool typed = false;
    if (!typed) {
        MemberType t;
        t.Klx = QStringLiteral("银卡");
        MemberTypes::save(f.server, t);
        typed = true;
    }
    int n = 0;
    measure(state, "card issue (whole, Argon2id hash included)", 1e9, [&] {
        CardIssueForm form;
        form.memberType = QStringLiteral("银卡");
        form.cardNumber = QStringLiteral("N%1").arg(++n, 7, 10, QLatin1Char('0'));
        form.name = QStringLiteral("新会员");
        form.cash = form.amount = QStringLiteral("500");
        form.issueDate = day(scale().lastDay) + QStringLiteral(" 09:00:00");
        form.branch = ClinicData::branch(0);
        CardIssue ci(f.server);
        CardIssue::TypeRule rule;
        if (ci.check(form, rule) || !ci.issue(form, rule, QStringLiteral("123")).ok) state.SkipWithError("issue failed");
    }, true);
}

// A month screen: what the grid shows first and the totals ("shown"), beside
// the same statements read bare as far; then every row through the grid's model.
const QList<db::RowsModel::Column> kLineColumns{{"xhpzh", "自动流水号"}, {"spbh", "项目编号"}, {"xmmc", "项目名称"},
                                                {"sl", "消费数量"},    {"xhje", "消费金额"},  {"yhhje", "折扣后金额"},
                                                {"khkh", "卡号"},      {"khmc", "名称"},      {"dxhrq", "消费日期"}};

ChargeDetailQuery::Filter chargeMonth()
{
    ChargeDetailQuery::Filter flt;
    flt.from = day(monthStart());
    flt.to = day(scale().lastDay);
    flt.branch = flt.state = QStringLiteral("所有");
    return flt;
}

StockQueries::ConsumptionFilter consumptionMonth()
{
    StockQueries::ConsumptionFilter flt;
    flt.from = day(monthStart());
    flt.to = day(scale().lastDay);
    flt.branch = flt.state = QStringLiteral("所有");
    return flt;
}

void ChargeDetailMonth(benchmark::State &state)
{
    Fixture &f = fixture();
    std::unique_ptr<db::RowsModel> m;
    measure(state, "charge-detail month (shown)", 300, [&] {
        m = std::make_unique<db::RowsModel>(kLineColumns);
        ChargeDetailQuery::Open o = ChargeDetailQuery::open(f.server, chargeMonth());
        m->show(std::move(o.rows), std::move(o.rest));
        benchmark::DoNotOptimize(m->rowCount());
    }, false, db::RowsModel::Batch, [&] { m.reset(); });
}

void ChargeDetailMonthAll(benchmark::State &state)
{
    Fixture &f = fixture();
    measure(state, "charge-detail month (every row read)", 1e9, [&] {
        db::RowsModel m(kLineColumns);
        ChargeDetailQuery::Open o = ChargeDetailQuery::open(f.server, chargeMonth());
        m.show(std::move(o.rows), std::move(o.rest));
        m.fetchAll();
        benchmark::DoNotOptimize(m.rowCount());
    });
}

void ConsumptionMonth(benchmark::State &state)
{
    Fixture &f = fixture();
    std::unique_ptr<db::RowsModel> m;
    measure(state, "goods-consumption month (shown)", 300, [&] {
        m = std::make_unique<db::RowsModel>(kLineColumns);
        StockQueries::OpenConsumption o = StockQueries::openConsumption(f.server, consumptionMonth());
        m->show(std::move(o.rows));
        benchmark::DoNotOptimize(m->rowCount());
    }, false, db::RowsModel::Batch, [&] { m.reset(); });
}

void ConsumptionMonthAll(benchmark::State &state)
{
    Fixture &f = fixture();
    measure(state, "goods-consumption month (every row read)", 1e9, [&] {
        db::RowsModel m(kLineColumns);
        m.show(StockQueries::openConsumption(f.server, consumptionMonth()).rows);
        m.fetchAll();
        benchmark::DoNotOptimize(m.rowCount());
    });
}

void VisitHistoryMonth(benchmark::State &state)
{
    Fixture &f = fixture();
    std::unique_ptr<db::RowsModel> m;
    measure(state, "visit history month (shown)", 300, [&] {
        m = std::make_unique<db::RowsModel>(kLineColumns);
        m->show(VisitHistory::openHistory(f.server, QString(), day(monthStart()), day(scale().lastDay)));
        benchmark::DoNotOptimize(m->rowCount());
    }, false, db::RowsModel::Batch, [&] { m.reset(); });
}

void VisitHistoryMonthAll(benchmark::State &state)
{
    Fixture &f = fixture();
    measure(state, "visit history month (every row read)", 1e9, [&] {
        db::RowsModel m(kLineColumns);
        m.show(VisitHistory::openHistory(f.server, QString(), day(monthStart()), day(scale().lastDay)));
        m.fetchAll();
        benchmark::DoNotOptimize(m.rowCount());
    });
}

void TopUpsByName(benchmark::State &state)
{
    Fixture &f = fixture();
    measure(state, "top-up query by name", 300, [&] {
        CardQueries::TopUpFilter flt;
        flt.name = ClinicData::surname(7) + QStringLiteral("伟");
        flt.from = day(scale().lastDay.addDays(-(scale().days - 1)));
        flt.to = day(scale().lastDay);
        flt.branch = CardQueries::AllBranches;
        benchmark::DoNotOptimize(CardQueries::topUps(f.server, flt).rows.size());
    });
}

void StockLimits(benchmark::State &state)
{
    Fixture &f = fixture();
    measure(state, "stock-limits query", 300, [&] {
        benchmark::DoNotOptimize(StockQueries::limitRows(f.server, QStringLiteral("SP0012"), true).size());
    });
}

void MemberPickByNumberOrPhone(benchmark::State &state)
{
    Fixture &f = fixture();
    int n = 0;
    measure(state, "member pick list (number or phone)", 20, [&] {
        benchmark::DoNotOptimize(
            PickLists::membersByNumberOrPhone(f.server, ClinicData::phone(1 + (n++ * 7919) % scale().cards).left(10)).size());
    });
}

void MemberPickByName(benchmark::State &state)
{
    Fixture &f = fixture();
    measure(state, "member pick list (number or name)", 20, [&] {
        benchmark::DoNotOptimize(PickLists::membersByNumberOrName(f.server, ClinicData::surname(11) + QStringLiteral("芳1")).size());
    });
}

void GoodsSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    measure(state, "goods search", 20, [&] {
        benchmark::DoNotOptimize(Goods::search(f.server, QStringLiteral("SP00123")).size());
    });
}

void CardLossLookUp(benchmark::State &state)
{
    Fixture &f = fixture();
    int n = 0;
    measure(state, "card-loss look-up", 20, [&] {
        benchmark::DoNotOptimize(CardLoss(f.server).lookUp(ClinicData::card(1 + (n++ * 104729) % scale().cards)).has_value());
    });
}

// The pass runs beside the main window on a connection of its own, so the
// login waits for none of it; another workstation's write to a card waits at
// most one batch.
void BirthdayRoll(benchmark::State &state)
{
    Fixture &f = fixture();
    measure(state, "birthday roll, whole pass (in the background)", 1e9, [&] {
        benchmark::DoNotOptimize(StartupReminders::rollBirthdays(f.server, scale().lastDay));
    }, true);
}
void BirthdayRollBatch(benchmark::State &state)
{
    Fixture &f = fixture();
    measure(state, "birthday roll, one batch (longest wait it causes)", 1000, [&] {
        int batches = 0;
        benchmark::DoNotOptimize(
            StartupReminders::rollBirthdays(f.server, scale().lastDay, StartupReminders::BirthdayBatch, [&] { return batches++ > 0; }));
    }, true);
}
BENCHMARK(ChargeSave)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(TreatmentNumber)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(VoucherNumber)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(TopUpWhole)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(CardIssueWhole)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ChargeDetailMonth)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(ChargeDetailMonthAll)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ConsumptionMonth)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(ConsumptionMonthAll)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(VisitHistoryMonth)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(VisitHistoryMonthAll)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(TopUpsByName)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(StockLimits)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(MemberPickByNumberOrPhone)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(MemberPickByName)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(GoodsSearch)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(CardLossLookUp)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BirthdayRollBatch)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BirthdayRoll)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtureSlot().reset();
    std::printf("\n%-50s %10s %10s %7s %8s  %s\n", "what", "ms", "bare ms", "ratio", "budget", "");
    for (const Line &l : summary()) {
        const QByteArray budget = l.budget >= 1e9 ? QByteArray("-") : QByteArray::number(l.budget, 'f', 0);
        std::printf("%-50s %10.1f %10.1f %7.2f %8s  %s\n", l.what.c_str(), l.ms, l.bare, l.bare > 0 ? l.ms / l.bare : 0.0,
                    budget.constData(), l.budget >= 1e9 ? "(no budget)" : l.ms < l.budget ? "holds" : "EXCEEDS");
    }
    return 0;
}
