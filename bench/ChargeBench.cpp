// A treatment charge of ten lines saved (without printing) on a stored-value
// card, with 200,000 members, 50,000 goods and 2,000,000 charge lines stored.
// PostgreSQL when VELMORA_TEST_PG is set.
#include "app/AllMigrations.h"
#include "clinic/TreatmentCharge.h"
#include "clinic/TreatmentWorkTable.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times saving a charge against large card, goods and history tables. A fixture built once holds
// two databases: the server with the stored data, and a local one with the work table. Each
// iteration types ten lines and fills in the form with the clock paused, then resumes it for
// preparing the plan and saving it. Saved charges are not undone, so the server carries them into
// later iterations.
constexpr int kMembers = 200000;
constexpr int kGoods = 50000;
constexpr int kLines = 2000000;

// Pads to eight digits: 42 gives 00000042.
QString cardOf(int i) { return QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')); }
QString goodsOf(int i) { return QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')); }

struct Fixture {
    QTemporaryDir dir;
    TempProgramFolder folder;
    Settings settings;
    db::Database server{QStringLiteral("charge-bench")};
    db::Database local{QStringLiteral("charge-bench-local")};
    Fixture()
    {
        Settings::setInstance(&settings);
        registerAllMigrations();
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        if (p.engine == db::Engine::SQLite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        server.open(p);
        db::migrate(server, db::registeredMigrations(db::Side::Server));
        // The local database is SQLite whatever engine the server runs on, and gets its own list
        // of migrations.
        db::ConnectParams l;
        l.engine = db::Engine::SQLite;
        l.sqliteFile = dir.filePath(QStringLiteral("local.db"));
        local.open(l);
        db::migrate(local, db::registeredMigrations(db::Side::Local));

        // One transaction covers 2,300,000 inserts: 200,000 cards, 50,000 goods with as many stock
        // rows, and 2,000,000 lines.
        db::Transaction tx(server);
        QSqlQuery raw(server.handle());
        raw.prepare(QStringLiteral("insert into fkb(khkh, khmc, ye, klx, sfcsk) values(?, ?, ?, ?, ?)"));
        for (int i = 0; i < kMembers; ++i) {
            raw.bindValue(0, cardOf(i));
            raw.bindValue(1, QStringLiteral("会员%1").arg(i));
            // A balance this large keeps repeated charges on the same card from running it down.
            raw.bindValue(2, QStringLiteral("100000000"));
            raw.bindValue(3, QStringLiteral("金卡"));
            raw.bindValue(4, QStringLiteral("否"));
            raw.exec();
        }
        raw.prepare(QStringLiteral("insert into dd_spmcb(spbh, spmc, sfkc, sfzk, fdmc) values(?, ?, ?, ?, ?)"));
        QSqlQuery stock(server.handle());
        stock.prepare(QStringLiteral("insert into dd_kcb(spbh, spmc, kcsl, sfkc, fdmc) values(?, ?, ?, ?, ?)"));
        for (int i = 0; i < kGoods; ++i) {
            // Both statements take five values and differ in the third: a flag for the goods row,
            // a quantity for the stock row. Changing either column list means checking this shared
            // loop.
            for (QSqlQuery *q : {&raw, &stock}) {
                q->bindValue(0, goodsOf(i));
                q->bindValue(1, goodsOf(i));
                // Both branches are wrapped in QVariant because the conditional needs one common
                // type for text and number.
                q->bindValue(2, q == &raw ? QVariant(QStringLiteral("是")) : QVariant(1000000));
                q->bindValue(3, QStringLiteral("是"));
                q->bindValue(4, QStringLiteral("分店1"));
                q->exec();
            }
        }
        raw.prepare(QStringLiteral("insert into xhpzh(xhpzh, khkh, spbh, xhje, yhhje, sl, dxhrq, xhzt) "
                                   "values(?, ?, ?, 10, 10, 1, ?, ?)"));
        for (int i = 0; i < kLines; ++i) {
            // Five consecutive lines share a number, so i = 7 gives DZ25120100100001. Five digits
            // is a minimum width, so the last lines get the six-digit 399999 uncut.
            raw.bindValue(0, QStringLiteral("DZ251201001%1").arg(i / 5, 5, 10, QLatin1Char('0')));
            // The remainders spread the history evenly: ten lines for each card and forty for each
            // article.
            raw.bindValue(1, cardOf(i % kMembers));
            raw.bindValue(2, goodsOf(i % kGoods));
            raw.bindValue(3, QStringLiteral("2025-12-01"));
            raw.bindValue(4, QStringLiteral("正常消费"));
            raw.exec();
        }
        tx.commit();
        db::Query(server, QStringLiteral("analyze")).exec();
    }
    ~Fixture() { TestEngine::dispose(server); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void SaveChargeOfTenLines(benchmark::State &state)
{
    Fixture &f = fixture();
    // Restarts at 0 whenever the library calls this function again, so the first cards and goods
    // come round again.
    int n = 0;
    ChargeContext ctx;
    ctx.operatorId = QStringLiteral("001");
    for (auto _ : state) {
        // Typing the lines and filling in the form are preparation and stay out of the figure.
        state.PauseTiming();
        TreatmentWorkTable work(f.local);
        for (int i = 0; i < 10; ++i) {
            TreatmentLine l;
            // Each charge takes the next ten goods: n = 3 uses G000030 to G000039, and after 5,000
            // charges the codes wrap to the start.
            l.spbh = goodsOf((n * 10 + i) % kGoods);
            l.xmmc = l.spbh;
            l.dj = Money::fromInt(10);
            l.sl = 1;
            l.xhje = l.yhhje = Money::fromInt(10);
            l.fdmc = QStringLiteral("分店1");
            l.sfkc = QStringLiteral("是");
            work.add(l);
        }
        ChargeForm form;
        // The increment comes after the loop above has used n, so the lines and the card belong to
        // the same round.
        form.card = cardOf(n++ % kMembers);
        form.name = QStringLiteral("会员");
        form.discount = QStringLiteral("10");
        form.memberType = QStringLiteral("金卡");
        form.branch = QStringLiteral("分店1");
        form.technicianNumber = QStringLiteral("J01");
        ctx.now = QDateTime::currentDateTime();
        state.ResumeTiming();
        // Both steps are timed, and the plan is saved with the same form it was prepared from.
        const ChargePlan plan = TreatmentCharge::prepareSave(f.server, f.local, form);
        benchmark::DoNotOptimize(TreatmentCharge::save(f.server, f.local, plan, form, ctx).number);
    }
}
// With no fixed iteration count the library chooses one, and may call the function several times
// on the same fixture.
BENCHMARK(SaveChargeOfTenLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
