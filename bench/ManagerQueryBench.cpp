// The manager's month queries over 2,000,000 settled bill lines (200,000 bills
// over a year), each timed as the user waits for it: the screen asked for a
// month until its grid and totals are painted, beside the statements it sent
// replayed bare into a plain Qt table of their rows; budget 300 ms. Under each,
// how many of its statements read the bills or their lines whole, as the
// engine plans them, and how many it sends. PostgreSQL when VELMORA_TEST_PG
// is set.
#include "BareBeside.h"
#include "app/AllMigrations.h"
#include "core/DataModule.h"
#include "core/ProcessSetup.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "settlement/ManagerQueries.h"
#include "settlement/ui/ManagerQueryScreens.h"
#include "core/ui/DateBox.h"
#include "support/DbFixture.h"
#include "support/Plans.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonObject>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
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
    DataModule data; // the connections the screens use
    db::Database &db = data.server();
    Fixture()
    {
        Settings::setInstance(&settings);
        Session::current().WorkstationId = QStringLiteral("bench-workstation");
        registerAllMigrations();
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        const bool sqlite = p.engine == db::Engine::SQLite;
        if (sqlite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        data.connectServer(p);
        data.openLocal();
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

// Gone before the application is: the screens' connections end with it.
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

// PostgreSQL's sequential reads of `tables` in a plan, as "Seq Scan on t".
void seqScans(const QJsonObject &node, const QStringList &tables, QStringList &out)
{
    const QString table = node.value(QStringLiteral("Relation Name")).toString().toLower();
    if (node.value(QStringLiteral("Node Type")).toString() == u"Seq Scan" && tables.contains(table))
        out << QStringLiteral("Seq Scan on ") + table;
    for (const auto &child : node.value(QStringLiteral("Plans")).toArray()) seqScans(child.toObject(), tables, out);
}

// The statements' reads of the settled bills or their lines whole, as their
// plans show them.
int wholeReads(const bare::Statements &statements)
{
    static const QStringList bills{QStringLiteral("ftxhmxb"), QStringLiteral("ftxhhzb")};
    static const QRegularExpression explained(QStringLiteral("^\\s*(select|insert|update|delete|with)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sqliteScan(QStringLiteral("^SCAN (ftxhmxb|ftxhhzb)\\b"));
    int whole = 0;
    for (const bare::Statement &s : statements) {
        if (!explained.match(s.sql).hasMatch()) continue;
        QStringList reads;
        if (s.db->engine() == db::Engine::SQLite) {
            for (const plans::PlanLine &line : plans::sqlitePlan(*s.db, s.sql, s.values)) {
                if (line.detail.startsWith(QStringLiteral("explain failed")))
                    throw std::runtime_error(("cannot explain: " + s.sql + u' ' + line.detail).toStdString());
                if (sqliteScan.match(line.detail).hasMatch()) reads << line.detail;
            }
        } else {
            QString error;
            const QJsonArray top = plans::postgresPlan(*s.db, s.sql, s.values, error);
            if (!error.isEmpty()) throw std::runtime_error(("cannot explain: " + s.sql + u' ' + error).toStdString());
            for (const auto &p : top) seqScans(p.toObject().value(QStringLiteral("Plan")).toObject(), bills, reads);
        }
        for (const QString &read : reads)
            std::printf("read whole: %s\n  by: %s\n", qPrintable(read), qPrintable(s.sql.simplified().left(160)));
        whole += int(reads.size());
    }
    return whole;
}

constexpr double kBudgetMs = 300;
// A month's statements of a screen: one list and what its boxes need, where a
// statement a bill or a day would send hundreds.
constexpr double kStatements = 10;

// The screen asked for the month, until its grid and totals are painted.
template <typename Screen>
void measure(benchmark::State &state, const char *what, const std::function<void(Screen &)> &conditions = {})
{
    fixture();
    // On the small data a month is a few hundred bills, and two busy cores'
    // time slices took a healthy screen's grid to 1.7 times the bare side's,
    // 11 ms more, twice in a row: the short run holds its time within 20 ms
    // of the bare side, and what no load moves, its statements and their
    // plans, below.
    bare::Bound bound(kBudgetMs);
    if (bare::small()) bound.noise = 20;
    bare::measureScreen<Screen>(state, what, bound, [&](Screen &s) {
        s.from->setDate(kFrom);
        s.to->setDate(kTo);
        if (conditions) conditions(s);
        s.query();
        if (s.result.isEmpty()) throw std::runtime_error("the month shows nothing");
    });
    // On the small data a month is a twelfth of the lines, read whole or by
    // the date's index in about the same time beside the screen's painting:
    // the statements' plans tell which, on any machine.
    bare::Statements sent;
    bare::count("  of it, reads of a bill table whole (count)", 1, [&] {
        Screen screen;
        screen.from->setDate(kFrom);
        screen.to->setDate(kTo);
        if (conditions) conditions(screen);
        sent = bare::capture([&] { screen.query(); });
        return double(wholeReads(sent));
    });
    bare::count("  of it, statements sent (count)", kStatements, [&] { return double(sent.size()); });
}

// A category picked that the charge-item list does not hold: the box offers
// what the items table has, the bench's lines carry their own.
void pick(QComboBox *box, const QString &text)
{
    if (box->findText(text) < 0) box->addItem(text);
    box->setCurrentText(text);
}

void SettledBillsMonth(benchmark::State &s) { measure<SettledBillsScreen>(s, "settled bills, every cashier"); }
void BusinessDaysMonth(benchmark::State &s) { measure<BusinessDaysScreen>(s, "business days"); }
void CategoryIncomeMonth(benchmark::State &s) { measure<CategoryIncomeScreen>(s, "category income"); }
void SettlementMethodsMonth(benchmark::State &s) { measure<SettlementMethodsScreen>(s, "settlement methods"); }
void ItemSalesMonth(benchmark::State &s)
{
    measure<ItemSalesScreen>(s, "item sales", [](ItemSalesScreen &sc) { sc.byAmount->setChecked(true); });
}
void ItemSalesOfACategoryMonth(benchmark::State &s)
{
    measure<ItemSalesScreen>(s, "item sales of a big and small category", [](ItemSalesScreen &sc) {
        pick(sc.category, QStringLiteral("D1"));
        pick(sc.subcategory, QStringLiteral("C4"));
        sc.byQuantity->setChecked(true);
    });
}
void GiftsMonth(benchmark::State &s)
{
    measure<ReturnsAndGiftsScreen>(s, "gifts", [](ReturnsAndGiftsScreen &sc) { sc.gifts->setChecked(true); });
}
void CreditRepaymentsMonth(benchmark::State &s)
{
    measure<CreditAccountsScreen>(s, "credit repayments", [](CreditAccountsScreen &sc) { sc.received->setChecked(true); });
}

BENCHMARK(SettledBillsMonth)->Iterations(bare::small() ? 5 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BusinessDaysMonth)->Iterations(bare::small() ? 5 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(CategoryIncomeMonth)->Iterations(bare::small() ? 5 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(SettlementMethodsMonth)->Iterations(bare::small() ? 5 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemSalesMonth)->Iterations(bare::small() ? 5 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(ItemSalesOfACategoryMonth)->Iterations(bare::small() ? 5 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(GiftsMonth)->Iterations(bare::small() ? 5 : 7)->Unit(benchmark::kMillisecond);
BENCHMARK(CreditRepaymentsMonth)->Iterations(bare::small() ? 5 : 7)->Unit(benchmark::kMillisecond);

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
