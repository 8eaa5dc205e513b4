// The table board filling itself with 300 tables (budget: 200 ms): the
// reservation pass and the tiles with their pictures, painted, beside the
// statements it sent, run bare. A third of the tables are open with 100 lines each, and
// there are reservations for today. PostgreSQL when VELMORA_TEST_PG is set.
#include "BareBeside.h"
#include "app/AllMigrations.h"
#include "core/ProcessSetup.h"
#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "frontdesk/TableBoard.h"
#include "frontdesk/ui/TableBoardScreen.h"
#include "support/DbFixture.h"

#include <QApplication>
#include <QListWidget>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <climits>

namespace {

constexpr int kTables = 300;
const int kLinesPerOpenTable = bare::small() ? 10 : 100;

struct Fixture {
    TempProgramFolder folder;
    Settings settings;
    DataModule data;
    Fixture()
    {
        Settings::setInstance(&settings);
        registerAllMigrations();
        data.openLocal();
        data.connectServer(TestEngine::freshServer(folder.path()));
        db::Database &server = data.server();

        db::Transaction tx(server);
        QSqlQuery table(server.handle());
        table.prepare(QStringLiteral("insert into ftb(xh,fjh,fjmc,fjzt,ftlx,edrs,sfjf,bxfy,zdlsh,xhrs,fwy,rq,djsj)"
                                     " values(?,?,?,?,?,8,?,6,?,4,'服务员',?,?)"));
        QSqlQuery line(server.handle());
        line.prepare(QStringLiteral("insert into ftxhmxlsb(xh,fjh,fjmc,zdlsh,reallsh,rs,djsj,djrq,czy,xmmc,xmmcbz,sl,yfhdj,"
                                    "xsje,zkd,zkhje,zkdj,fwy,dyf,dw,dl,xl) values(?,?,?,?,?,4,?,?,'kvq',?,?,1,12.5,12.5,10,"
                                    "12.5,12.5,'服务员','否','份','厨部','热菜')"));
        QSqlQuery reservation(server.handle());
        reservation.prepare(QStringLiteral("insert into ftydb(fjh,drq,sj,dh,bz) values(?,?,?,'13900000000','')"));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString opened = today + QStringLiteral(" 11:30:00");
        for (int t = 0; t < kTables; ++t) {
            const QString fjh = QStringLiteral("A%1").arg(t + 1, 3, 10, QLatin1Char('0'));
            const QString type = t % 5 == 0 ? QStringLiteral("包厢") : QStringLiteral("大厅");
            const bool open = t % 3 == 0;
            const QString bill = open ? QStringLiteral("XH260301001%1").arg(t, 5, 10, QLatin1Char('0')) : QString();
            table.addBindValue(t + 1);
            table.addBindValue(fjh);
            table.addBindValue(fjh + u' ' + type);
            table.addBindValue(open ? QStringLiteral("占用") : QStringLiteral("空闲"));
            table.addBindValue(type);
            table.addBindValue(t % 5 == 0);
            table.addBindValue(bill);
            table.addBindValue(today);
            table.addBindValue(opened);
            table.exec();
            if (open)
                for (int l = 0; l < kLinesPerOpenTable; ++l) {
                    line.addBindValue(l + 1);
                    line.addBindValue(fjh);
                    line.addBindValue(fjh + u' ' + type);
                    line.addBindValue(bill);
                    line.addBindValue(bill);
                    line.addBindValue(opened);
                    line.addBindValue(today);
                    line.addBindValue(QStringLiteral("菜%1").arg(l));
                    line.addBindValue(QStringLiteral("菜%1").arg(l));
                    line.exec();
                }
            if (t % 7 == 1) {
                reservation.addBindValue(fjh);
                reservation.addBindValue(today);
                reservation.addBindValue(t % 2 ? QStringLiteral("12:00") : QStringLiteral("18:30"));
                reservation.exec();
            }
        }
        tx.commit();
        db::Query(server, QStringLiteral("analyze")).exec();
    }
    ~Fixture() { TestEngine::dispose(data.server()); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Beside it, the statements the refresh sent, replayed bare, and the same
// tiles painted again.
void BoardOf300TablesFills(benchmark::State &state)
{
    fixture();
    TableBoardScreen board;
    board.resize(1280, 800);
    board.show();
    const bare::Bound bound(200, 2.5, "each refresh makes the 300 tiles anew, pictures and captions, where the bare side "
                                      "paints tiles already made");
    bare::measure(state, "table board, 300 tables, filled and painted", bound, [&] {
        board.RefreshBoard();
        // Laid out and painted, as the operator sees it.
        board.tileView()->viewport()->repaint();
        if (board.tileCount() != kTables) throw std::runtime_error("the board does not show every table");
    }, {INT_MAX, {}, [&] { board.tileView()->viewport()->repaint(); }}); // any board paints its tiles
    // On the small data the board's time is a millisecond, within any
    // machine's noise, and pictures made anew at each refresh only double it.
    // With nothing changed since the last refresh, no tile gets a new picture.
    bare::count("  of it, tiles given a new picture again (count)", 1, [&] {
        QList<qint64> before;
        for (int i = 0; i < board.tileView()->count(); ++i) before << board.tileView()->item(i)->icon().cacheKey();
        board.RefreshBoard();
        int changed = 0;
        for (int i = 0; i < board.tileView()->count(); ++i)
            changed += i >= before.size() || board.tileView()->item(i)->icon().cacheKey() != before[i];
        return double(changed);
    });
}
BENCHMARK(BoardOf300TablesFills)->Unit(benchmark::kMillisecond)->Iterations(bare::small() ? 5 : 20);

} // namespace

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return bare::finish();
}
