// Settling a bill of two tables with 30 lines, paid from a stored-value card
// and in cash, before printing: budget 100 ms. Beside it, the statements the
// settlement sends, replayed bare, and on PostgreSQL how often it waits for
// the server. Stored already: 200,000 members, 200,000 settled bills with
// 2,000,000 lines and their ledger, commission and bill-number rows.
// PostgreSQL when VELMORA_TEST_PG is set.
#include "BareBeside.h"
#include "app/AllMigrations.h"
#include "core/Money.h"
#include "core/ProcessSetup.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "core/report/RowSource.h"
#include "settlement/Checkout.h"
#include "settlement/PaymentMethod.h"
#include "support/DbFixture.h"
#include "support/RoundTrips.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const int kMembers = bare::small() ? 500 : 200000;
const int kBills = bare::small() ? 200 : 200000;
constexpr int kLinesPerBill = 10;
constexpr int kItems = 500;
const QString kStation = QStringLiteral("bench-workstation");

QString cardOf(int i) { return QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')); }
QString itemOf(int i) { return QStringLiteral("项目%1").arg(i, 4, 10, QLatin1Char('0')); }

struct Fixture {
    QTemporaryDir dir;
    TempProgramFolder folder;
    Settings settings;
    db::Database server{QStringLiteral("checkout-bench")};
    qint64 nextIid = 1;
    int round = 0;
    QString total; // of the bill gathered last

    Fixture()
    {
        Settings::setInstance(&settings);
        registerAllMigrations();
        db::ConnectParams p = TestEngine::freshServer(dir.path());
        if (p.engine == db::Engine::SQLite) p.sqliteFile = dir.filePath(QStringLiteral("bench.db"));
        server.open(p);
        db::migrate(server, db::registeredMigrations(db::Side::Server));
        Session::current().OperatorName = QStringLiteral("收银");
        Session::current().OperatorId = QStringLiteral("009");

        db::Transaction tx(server);
        QSqlQuery raw(server.handle());
        raw.exec(QStringLiteral("insert into fyklxb(Klx, Zk, Jfl) values('金卡', 9, 10)"));
        raw.prepare(QStringLiteral("insert into fkb(khkh, khmc, ye, klx, kbz, sfcsk, kdhzjf) values(?, ?, ?, '金卡', '是', '否', 0)"));
        for (int i = 0; i < kMembers; ++i) {
            raw.bindValue(0, cardOf(i));
            raw.bindValue(1, QStringLiteral("会员%1").arg(i));
            raw.bindValue(2, QStringLiteral("100000000"));
            raw.exec();
        }
        raw.prepare(QStringLiteral("insert into sfxmb(xmmc, dl, xl, dw, yhhdj, Sfcyyf, sfcyjf, Sfcykc, Ygtc) "
                                   "values(?, ?, ?, '份', 12.5, ?, ?, ?, ?)"));
        QSqlQuery stock(server.handle());
        stock.prepare(QStringLiteral("insert into cpkcb(Xmmc, Kcsl) values(?, 1000000)"));
        const char *classes[] = {"吧台", "厨部", "其它"};
        for (int i = 0; i < kItems; ++i) {
            raw.bindValue(0, itemOf(i));
            raw.bindValue(1, QString::fromUtf8(classes[i % 3]));
            raw.bindValue(2, QStringLiteral("小类%1").arg(i % 7));
            raw.bindValue(3, i % 2 == 0);
            raw.bindValue(4, i % 3 == 0);
            raw.bindValue(5, i % 4 == 0);
            raw.bindValue(6, i % 5 == 0 ? QStringLiteral("2") : QStringLiteral("0"));
            raw.exec();
            if (i % 4 == 0) {
                stock.bindValue(0, itemOf(i));
                stock.exec();
            }
        }
        QSqlQuery head(server.handle()), ledger(server.handle()), number(server.handle()), staff(server.handle());
        head.prepare(QStringLiteral("insert into ftxhhzb(reallsh, fjh, djrq, xsje, zkhje, jzfs) values(?, 'T1', '2025-12-01', 125, 125, '现金结帐')"));
        ledger.prepare(QStringLiteral("insert into xhpzhhz(xhpzh, khkh, drq, xhje, yhhje) values(?, ?, '2025-12-01', 125, 125)"));
        number.prepare(QStringLiteral("insert into zdlshb(zdlsh) values(?)"));
        staff.prepare(QStringLiteral("insert into ygtcb(ygxm, xmmc, sl, zdlsh, rq) values('小王', ?, 1, ?, '2025-12-01')"));
        raw.prepare(QStringLiteral("insert into ftxhmxb(iid, fjh, zdlsh, reallsh, djrq, xmmc, xmmcbz, sl, yfhdj, xsje, zkhje, "
                                   "zkd, dl, xl, jzfs) values(?, 'T1', ?, ?, '2025-12-01', ?, ?, 1, 12.5, 12.5, 12.5, 10, "
                                   "'厨部', '小类1', '现金结帐')"));
        for (int b = 0; b < kBills; ++b) {
            const QString bill = QStringLiteral("XH251201001%1").arg(b, 5, 10, QLatin1Char('0'));
            for (QSqlQuery *q : {&head, &number}) {
                q->bindValue(0, bill);
                q->exec();
            }
            ledger.bindValue(0, bill);
            ledger.bindValue(1, cardOf(b % kMembers));
            ledger.exec();
            staff.bindValue(0, itemOf(b % kItems));
            staff.bindValue(1, bill);
            staff.exec();
            for (int l = 0; l < kLinesPerBill; ++l) {
                raw.bindValue(0, nextIid++);
                raw.bindValue(1, bill);
                raw.bindValue(2, bill);
                raw.bindValue(3, itemOf((b + l) % kItems));
                raw.bindValue(4, itemOf((b + l) % kItems));
                raw.exec();
            }
        }
        raw.exec(QStringLiteral("insert into ftb(fjh, fjmc, fjzt) values('A1', 'A1厅', '空闲')"));
        raw.exec(QStringLiteral("insert into ftb(fjh, fjmc, fjzt) values('A2', 'A2厅', '空闲')"));
        tx.commit();
        db::Query(server, QStringLiteral("analyze")).exec();
    }
    ~Fixture() { TestEngine::dispose(server); }

    // Two occupied tables, chosen at the bench's workstation, with 15 lines each.
    void gather()
    {
        ++round;
        db::Transaction tx(server);
        QSqlQuery q(server.handle());
        QSqlQuery line(server.handle());
        line.prepare(QStringLiteral(
            "insert into ftjzmxlsb(iid, xh, fjh, fjmc, zdlsh, sgdh, rs, djsj, djrq, czy, xmmc, sl, yfhdj, xsje, zkd, zkhje, "
            "fwy, xmmcbz, zkdj, dl, xl, reallsh, workstation) values(?, ?, ?, ?, ?, 'SG', 4, '2026-01-01 18:00:00', "
            "'2026-01-01', '点单', ?, ?, 12.5, ?, 10, ?, '小王', ?, 12.5, ?, ?, ?, ?)"));
        QSqlQuery open(server.handle());
        open.prepare(QStringLiteral("insert into ftxhmxlsb(fjh, zdlsh, xmmc) values(?, ?, ?)"));
        for (const char *t : {"A1", "A2"}) {
            const QString fjh = QString::fromLatin1(t);
            const QString zdlsh = QStringLiteral("ZD%1%2").arg(round).arg(fjh);
            q.exec(QStringLiteral("update ftb set fjzt = '占用', zdlsh = '%1' where fjh = '%2'").arg(zdlsh, fjh));
            q.exec(QStringLiteral("insert into zbjzfjb(fjh, fjmc, workstation) values('%1', '%1厅', '%2')").arg(fjh, kStation));
            for (int i = 0; i < 15; ++i) {
                // The same menu each round: the settlement's statements then
                // differ from round to round only in their values.
                const int item = (7 + i) % kItems;
                const bool returned = i == 14;
                const double sl = returned ? -1 : 1 + i % 3;
                const int name = returned ? 7 % kItems : item; // the return of the first line
                line.bindValue(0, nextIid);
                line.bindValue(1, i + 1);
                line.bindValue(2, fjh);
                line.bindValue(3, fjh + QStringLiteral("厅"));
                line.bindValue(4, zdlsh);
                line.bindValue(5, itemOf(name));
                line.bindValue(6, sl);
                line.bindValue(7, QString::number(12.5 * sl));
                line.bindValue(8, QString::number(12.5 * sl));
                line.bindValue(9, itemOf(name) + (returned ? QStringLiteral("(退单)") : QString()));
                line.bindValue(10, QString::fromUtf8(i % 3 == 0 ? "吧台" : i % 3 == 1 ? "厨部" : "其它"));
                line.bindValue(11, QStringLiteral("小类%1").arg(item % 7));
                line.bindValue(12, zdlsh);
                line.bindValue(13, kStation);
                if (!line.exec()) qFatal("bench: a work line was not stored");
                ++nextIid;
                open.bindValue(0, fjh);
                open.bindValue(1, zdlsh);
                open.bindValue(2, itemOf(name));
                open.exec();
            }
        }
        // What the cashier hands the dialog: the settlement refuses another total.
        q.exec(QStringLiteral("select sum(xsje) from ftjzmxlsb where workstation = '%1'").arg(kStation));
        total = q.next() ? Money::fromDbText(q.value(0).toString()).toPlainString() : QString();
        tx.commit();
    }

    CheckoutForm form(int method)
    {
        CheckoutForm f;
        f.workstation = kStation;
        f.method = method;
        f.tableNumber = QStringLiteral("A1");
        f.tableName = QStringLiteral("A1厅");
        f.tables = {QStringLiteral("A1"), QStringLiteral("A2")};
        f.total = total;
        f.discount = QStringLiteral("0");
        f.card = cardOf((round * 7919) % kMembers);
        f.cardLookedUp = CardHistory::ofNumber(server, f.card);
        return f;
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Each settlement is of tables gathered afresh; beside it, bare, the
// statements the program sends for another such gathering, with its commit.
void Settle(benchmark::State &state, const char *what, int method)
{
    Fixture &f = fixture();
    bare::measureWrites(state, what, bare::budget(100, 1000), {&f.server}, [&](int) {
        const SettledCheckout bill = Checkout::settle(f.server, f.form(method), CheckoutContext::current());
        // Each table's return merges into its item's first line.
        if (bill.lines->rowCount() != 28) throw std::runtime_error("a bill was not settled whole");
    }, [&](int) { f.gather(); });
    if (f.server.engine() != db::Engine::PostgreSQL) return;
    // Its times beside the bare side's hold little of its waits: on the small
    // data one round trip is a twentieth of a millisecond. How often it waits
    // for the server does not vary with the machine: fewer times than the
    // bill has lines, its writes going out together between its reads.
    // Untimed: the protocol trace slows the connection.
    bare::count("  of it, round trips (count)", 30, [&] {
        f.gather();
        RoundTrips trips(f.server);
        Checkout::settle(f.server, f.form(method), CheckoutContext::current());
        return double(trips.roundTrips());
    });
}

void SettleStoredValueCard(benchmark::State &state)
{
    Settle(state, "settle 2 tables, 30 lines, stored-value card", PaymentMethod::StoredValueCard);
}
void SettleCash(benchmark::State &state) { Settle(state, "settle 2 tables, 30 lines, cash", PaymentMethod::Cash); }

BENCHMARK(SettleStoredValueCard)->Unit(benchmark::kMillisecond)->Iterations(bare::iterations(40));
BENCHMARK(SettleCash)->Unit(benchmark::kMillisecond)->Iterations(bare::iterations(40));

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
