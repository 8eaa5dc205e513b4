// The manager's month queries over 2,000,000 settled bill lines (200,000 bills
// over a year), each beside the same statements run bare, against a budget of
// 300 ms. PostgreSQL when VELMORA_TEST_PG is set.
#include "BareBeside.h"
#include "app/AllMigrations.h"
#include "core/ProcessSetup.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "settlement/ManagerQueries.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const int kLines = bare::small() ? 20000 : 2000000;
constexpr int kLinesPerBill = 10;
const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);

struct Fixture {
    QTemporaryDir dir;
    TempProgramFolder folder;
    Settings settings;
    db::Database db{QStringLiteral("manager-bench")};
    Fixture()
    {
        Settings::setInstance(&settings);
        Session::current().WorkstationId = QStringLiteral("bench-workstation");
        registerAllMigrations();
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        const bool sqlite = p.engine == db::Engine::SQLite;
        if (sqlite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        db.open(p);
        db::migrate(db, db::registeredMigrations(db::Side::Server));
        // Day i % 365 of 2026 for row i.
        const QString day = sqlite ? QStringLiteral("date('2026-01-01', '+' || (i % 365) || ' days')")
                                   : QStringLiteral("date '2026-01-01' + (i % 365)::int");
        const QString numbers = QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) ");
        db::Query(db, numbers.arg(kLines - 1) +
                          QStringLiteral("insert into ftxhmxb(iid, reallsh, fjh, xmmc, xmmcbz, dl, xl, sl, yfhdj, xsje, "
                                         "zkhje, djrq, bz) select i, 'B' || (i / %1), 'T' || (i % 40), 'I' || (i % 200), "
                                         "case when i % 50 = 0 then 'I' || (i % 200) || '(赠送)' else 'I' || (i % 200) end, "
                                         "'D' || (i % 3), 'C' || (i % 12), 1 + i % 3, 10.5, 10.5 * (1 + i % 3), "
                                         "9.5 * (1 + i % 3), %2, case when i % 97 = 0 then '签单转S--> 现金结帐' end "
                                         "from n")
                              .arg(kLinesPerBill)
                              .arg(day))
            .exec();
        const QString billDay =
            QString(day).replace(QStringLiteral("i % 365"), QStringLiteral("(i * %1) % 365").arg(kLinesPerBill));
        const QString month = sqlite ? QStringLiteral("strftime('%Y%m', DAY)") : QStringLiteral("to_char(DAY, 'YYYYMM')");
        QString bills = QStringLiteral("insert into ftxhhzb(reallsh, fjh, jzfs, jzr, xsje, zkhje, btje, cbje, qtje, rs, "
                                       "djrq, nyf) select 'B' || i, 'T' || (i % 40), case i % 4 when 0 then '现金结帐' "
                                       "when 1 then '签单' when 2 then '储值卡结帐' else '欠款结帐' end, 'U' || (i % 5), "
                                       "210, 190, 10, 20, 180, 2, DAY, MONTH from n");
        bills.replace(QStringLiteral("MONTH"), month).replace(QStringLiteral("DAY"), billDay);
        db::Query(db, numbers.arg(kLines / kLinesPerBill - 1) + bills).exec();
        db::Query(db, QStringLiteral("analyze")).exec();
    }
    ~Fixture() { TestEngine::dispose(db); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

namespace MQ = ManagerQueries;

constexpr double kBudgetMs = 300;

void measure(benchmark::State &state, const char *what, const std::function<int(db::Database &)> &run)
{
    Fixture &f = fixture();
    bare::measure(state, what, kBudgetMs, [&] { benchmark::DoNotOptimize(run(f.db)); });
}

void SettledBillsMonth(benchmark::State &s)
{
    measure(s, "settled bills, every cashier", [](db::Database &db) {
        return MQ::settledBills(db, kFrom, kTo, MQ::allStaff()).rows->rowCount();
    });
}
void BusinessDaysMonth(benchmark::State &s)
{
    measure(s, "business days", [](db::Database &db) { return MQ::businessDays(db, kFrom, kTo).rows->rowCount(); });
}
void CategoryIncomeMonth(benchmark::State &s)
{
    measure(s, "category income", [](db::Database &db) { return MQ::categoryIncome(db, kFrom, kTo).rows->rowCount(); });
}
void SettlementMethodsMonth(benchmark::State &s)
{
    measure(s, "settlement methods", [](db::Database &db) {
        return MQ::settlementMethods(db, kFrom, kTo).rows->rowCount();
    });
}
void ItemSalesMonth(benchmark::State &s)
{
    measure(s, "item sales", [](db::Database &db) {
        return MQ::itemSales(db, kFrom, kTo, QString(), QString(), MQ::SalesOrder::Amount).rows->rowCount();
    });
}
void ItemSalesOfACategoryMonth(benchmark::State &s)
{
    measure(s, "item sales of a big and small category", [](db::Database &db) {
        return MQ::itemSales(db, kFrom, kTo, QStringLiteral("D1"), QStringLiteral("C4"), MQ::SalesOrder::Quantity)
            .rows->rowCount();
    });
}
void GiftsMonth(benchmark::State &s)
{
    measure(s, "gifts", [](db::Database &db) {
        return MQ::returnsAndGifts(db, kFrom, kTo, MQ::Handout::Gifts, QString()).rows->rowCount();
    });
}
void CreditRepaymentsMonth(benchmark::State &s)
{
    measure(s, "credit repayments", [](db::Database &db) {
        return MQ::creditAccounts(db, kFrom, kTo, MQ::allUnits(), MQ::CreditMode::Received).rows->rowCount();
    });
}

BENCHMARK(SettledBillsMonth)->Iterations(bare::small() ? 3 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BusinessDaysMonth)->Iterations(bare::small() ? 3 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(CategoryIncomeMonth)->Iterations(bare::small() ? 3 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(SettlementMethodsMonth)->Iterations(bare::small() ? 3 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemSalesMonth)->Iterations(bare::small() ? 3 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemSalesOfACategoryMonth)->Iterations(bare::small() ? 3 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(GiftsMonth)->Iterations(bare::small() ? 3 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(CreditRepaymentsMonth)->Iterations(bare::small() ? 3 : 7)->Unit(benchmark::kMillisecond);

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
