#include "app/AllMigrations.h"
#include "app/ui/MainWindow.h"
#include "core/DataModule.h"
#include "core/ProgramFolder.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/ui/UpgradeWaitBox.h"
#include "core/ui/UpgradeWaitNotice.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Start {
    TempProgramFolder folder;
    Settings settings;
    DataModule data;
    Start()
    {
        Settings::setInstance(&settings);
        registerAllMigrations();
        Session::reset();
    }
    // A fresh server database, started once, with a table of the test's own.
    db::ConnectParams freshServerWith(const db::Table &table)
    {
        const db::ConnectParams p = TestEngine::freshServer(folder.path());
        data.connectServer(p);
        db::createTable(data.server(), table);
        data.server().close();
        return p;
    }
};

} // namespace

TEST(Startup, MissingLocalFileIsCreatedWithItsTablesAndRunValuesAreSet)
{
    Start s;
    PromptScope prompt;
    s.settings.StockDocLinesPerPage = QStringLiteral("35");
    Session::current().DeductStockAtCheckout = QStringLiteral("否");
    MainWindow w;
    EXPECT_TRUE(w.startRun());
    EXPECT_TRUE(QFile::exists(s.folder.file(QStringLiteral("dat/pdxvo.db"))));
    for (const char *t : {"xhmxlsb", "dd_rkmxbls", "dd_ckmxbls", "tb_khb", "tb_mxb", "y_dzblb"})
        EXPECT_TRUE(s.data.local().dialect().tableExists(s.data.local(), QString::fromLatin1(t))) << t;
    EXPECT_EQ(s.settings.StockDocLinesPerPage, QStringLiteral("200"));
    EXPECT_EQ(s.settings.FullHourMinutes, QStringLiteral("45"));
    EXPECT_EQ(s.settings.HalfHourMinutes, QStringLiteral("30"));
    EXPECT_EQ(Session::current().DeductStockAtCheckout, QStringLiteral("是"));
    EXPECT_EQ(Session::current().BusinessDate, QDate::currentDate());
    EXPECT_TRUE(prompt->shown.isEmpty());
}

// A file that is not a database says it is damaged and names it; one that
// cannot be opened at all (a folder in its place) is "bddata error".
TEST(Startup, ALocalFileThatCannotBeOpenedEndsTheRun)
{
    const auto garbage = [](const QString &f) {
        QFile file(f);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(4096, 'x'));
    };
    const auto directory = [](const QString &f) { QDir().mkpath(f); };
    struct Case {
        std::function<void(const QString &)> spoil;
        bool damaged;
    };
    for (const Case &c : {Case{garbage, true}, Case{directory, false}}) {
        Start s;
        PromptScope prompt;
        const QString file = s.folder.file(QStringLiteral("dat/pdxvo.db"));
        c.spoil(file);
        MainWindow w;
        QSignalSpy ended(&w, &MainWindow::runEnded);
        EXPECT_FALSE(w.startRun());
        EXPECT_EQ(prompt->lastMessage(), c.damaged ? db::DbError::damagedMessage(file) : QStringLiteral("bddata error"));
        ASSERT_EQ(ended.count(), 1);
        EXPECT_EQ(ended.at(0).at(0).toInt(), 1);
    }
}

// A mistyped engine would log in on a new SQLite file, away from the clinic's
// cards; a port that is no number would be a default one. The start names the
// setting and the values it takes, and ends before any database is opened or
// made.
TEST(Startup, AWrongDatabaseSettingEndsTheStartAndNamesIt)
{
    const struct {
        const char *settings;
        const char *names; // empty: the start goes on
    } cases[] = {
        {"engine=postgres\n", "engine=postgres"},
        {"engine=\n", "engine="},
        {"engine=mysql\nport=5432\n", "engine=mysql"},
        {"engine=postgresql\nport=abc\n", "port=abc"},
        {"engine=postgresql\nport=\n", "port="},
        {"engine=postgresql\nport=0\n", "port=0"},
        {"engine=postgresql\nport=65536\n", "port=65536"},
        {"engine=postgresql\nport=10320.5\n", "port=10320.5"},
        {"engine=PostgreSQL\nport= 5432 \n", ""},
        {"engine= SQLite \n", ""},
        {"engine=sqlite\nport=abc\n", ""}, // no port is used
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        Start s;
        PromptScope prompt;
        const QString ini = s.folder.file(QStringLiteral("velmora.ini"));
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("[database]\n") + c.settings);
        }
        s.settings.LoadSettings();
        MainWindow w;
        QSignalSpy ended(&w, &MainWindow::runEnded);
        const bool starts = !*c.names;
        EXPECT_EQ(w.startRun(), starts);
        EXPECT_EQ(QFile::exists(s.folder.file(QStringLiteral("dat/pdxvo.db"))), starts);
        EXPECT_FALSE(QFile::exists(s.folder.file(QStringLiteral("dat/hqlndb.db"))));
        if (starts) {
            EXPECT_TRUE(prompt->shown.isEmpty());
            s.data.local().close();
            continue;
        }
        const QString said = prompt->lastMessage();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.names) + u' ')) << said.toStdString();
        EXPECT_TRUE(said.contains(ini)) << said.toStdString();
        if (QByteArray(c.names).startsWith("engine"))
            EXPECT_TRUE(said.contains(QStringLiteral("sqlite")) && said.contains(QStringLiteral("postgresql")));
        else
            EXPECT_TRUE(said.contains(QStringLiteral("65535")));
        ASSERT_EQ(ended.count(), 1);
        EXPECT_EQ(ended.at(0).at(0).toInt(), 1);
    }
}

// The window is put up first: showing it opens nothing. The local database is
// opened and checked once the window is on screen, in the first turn of the
// event loop after, so before anything the user does there; a file that cannot
// be opened is still reported by name and ends the run.
TEST(Startup, TheWindowIsOnScreenBeforeTheLocalDatabaseIsOpened)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged file" : "sound file");
        Start s;
        PromptScope prompt;
        const QString file = s.folder.file(QStringLiteral("dat/pdxvo.db"));
        if (damaged) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        MainWindow w;
        QSignalSpy ended(&w, &MainWindow::runEnded);
        w.show();
        EXPECT_FALSE(s.data.local().isOpen());
        EXPECT_TRUE(prompt->shown.isEmpty());
        QElapsedTimer t;
        t.start();
        while (!s.data.local().isOpen() && ended.isEmpty() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(w.windowHandle() && w.windowHandle()->isExposed());
        if (damaged) {
            EXPECT_EQ(prompt->lastMessage(), db::DbError::damagedMessage(file));
            ASSERT_EQ(ended.count(), 1);
            EXPECT_EQ(ended.at(0).at(0).toInt(), 1);
        } else {
            EXPECT_TRUE(s.data.local().isOpen());
            EXPECT_EQ(Session::current().BusinessDate, QDate::currentDate());
            EXPECT_TRUE(ended.isEmpty());
            EXPECT_TRUE(prompt->shown.isEmpty());
        }
        s.data.local().close();
    }
}

namespace {
QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

// Another program's SQLite file, or a damaged one, in the place of either
// database is refused with a message that names it, and is left exactly as
// it was: no table of ours, no statistics, nothing.
TEST(Startup, AnotherProgramsOrADamagedFileIsRefusedByNameAndLeftAsItWas)
{
    enum Spoil { Foreign, RandomBytes, CutShort };
    struct Case {
        const char *name;
        bool server;
        Spoil spoil;
        const char *says;
    };
    const Case cases[] = {
        {"foreign local", false, Foreign, "其他程序的数据库"},
        {"foreign server", true, Foreign, "其他程序的数据库"},
        {"random local", false, RandomBytes, "已损坏"},
        {"random server", true, RandomBytes, "已损坏"},
        {"cut short local", false, CutShort, "已损坏"},
        {"cut short server", true, CutShort, "已损坏"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The server file is SQLite's default only; the local file is SQLite on both.
        if (c.server && TestEngine::postgres()) continue;
        Start s;
        const QString file = s.folder.file(c.server ? QStringLiteral("dat/hqlndb.db") : QStringLiteral("dat/pdxvo.db"));
        const auto open = [&] {
            if (c.server) s.data.connectServer(TestEngine::freshServer(s.folder.path()));
            else s.data.openLocal();
        };
        switch (c.spoil) {
        case Foreign: {
            db::Database other(QStringLiteral("other program"));
            db::ConnectParams p;
            p.sqliteFile = file;
            other.open(p);
            db::Query(other, QStringLiteral("create table notes(id integer primary key, body text)")).exec();
            db::Query(other, QStringLiteral("insert into notes(body) values('mine')")).exec();
            other.close();
            break;
        }
        case RandomBytes: {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            for (int i = 0; i < 2048; ++i) {
                const quint32 r = QRandomGenerator::global()->generate();
                f.write(reinterpret_cast<const char *>(&r), sizeof r);
            }
            break;
        }
        case CutShort: {
            open();
            if (c.server) s.data.server().close();
            else s.data.local().close();
            QFile f(file);
            ASSERT_TRUE(f.resize(f.size() / 2));
            break;
        }
        }
        const QByteArray before = bytesOf(file);
        try {
            open();
            ADD_FAILURE() << "opened";
        } catch (const db::DbError &e) {
            EXPECT_TRUE(e.refusesTheDatabase()) << e.detail().toStdString();
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(file))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.what();
        }
        EXPECT_EQ(bytesOf(file), before);
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-journal")));
        // Nor the lock of an upgrade, where this program never made the file.
        if (c.spoil != CutShort) EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-lock")));
        EXPECT_TRUE(QDir(s.folder.file(QStringLiteral("backup"))).entryList(QDir::Files).isEmpty());
    }
}

// Starts beside another workstation at work: one whose commits grow the file
// (page count and size together), one that changes tables (an upgrade, the
// statistics a closing session makes). A healthy database is never called
// damaged, and no start is refused for a change it met on its way.
TEST(Startup, StartsBesideAWorkingWorkstationAllHold)
{
    const bool pg = TestEngine::postgres();
    struct Case {
        const char *name;
        std::function<void(db::Database &)> work;
        int pauseMs; // between two actions of the other workstation
    };
    // Tables change at an upgrade or a closing's statistics; a hundred
    // changes a second is far beyond any clinic.
    const Case cases[] = {
        {"rows that grow the file",
         [](db::Database &d) {
             db::Query(d, QStringLiteral("insert into t_growth(b) values(:b)"))
                 .bind(QStringLiteral("b"), QByteArray(12000, 'x'))
                 .exec();
         },
         2},
        {"tables made and dropped",
         [](db::Database &d) {
             db::createTable(d, db::Table{QStringLiteral("t_passing"), {db::id(QStringLiteral("iid"))}});
             db::Query(d, QStringLiteral("drop table t_passing")).exec();
         },
         10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start s;
        const db::ConnectParams p = s.freshServerWith(
            db::Table{QStringLiteral("t_growth"), {db::id(QStringLiteral("iid")), db::blob(QStringLiteral("b"))}});

        std::atomic<bool> stop{false};
        std::atomic<int> done{0};
        QString otherFailed;
        std::thread other([&] {
            db::Database d(QStringLiteral("other workstation"));
            try {
                d.open(p);
                while (!stop) {
                    try {
                        c.work(d);
                        ++done;
                        // A pause between actions, as an operator makes: a
                        // writer that never paused would starve every reader.
                        std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
                    } catch (const db::DbError &e) {
                        // Its own work met this one's change: it repeats it.
                        if (e.kind() != db::DbError::Kind::Changed) throw;
                    }
                }
            } catch (const std::exception &e) {
                otherFailed = QString::fromUtf8(e.what());
            }
        });
        QStringList refused;
        const int starts = pg ? 60 : 150;
        for (int i = 0; i < starts; ++i) {
            try {
                s.data.connectServer(p);
            } catch (const db::DbError &e) {
                refused << e.message() + QStringLiteral(" (") + e.detail() + u')';
            }
            s.data.server().close();
        }
        stop = true;
        other.join();
        EXPECT_TRUE(refused.isEmpty()) << refused.size() << " of " << starts << ", first: " << qPrintable(refused.value(0));
        EXPECT_GT(done.load(), 0);
        EXPECT_TRUE(otherFailed.isEmpty()) << qPrintable(otherFailed);
        if (pg) {
            db::Database look(QStringLiteral("look"));
            look.open(p);
            TestEngine::dispose(look);
        }
    }
}

// The shared PostgreSQL database holding another program's tables is refused
// by name as well, and gets none of ours.
TEST(Startup, APostgresDatabaseOfAnotherProgramIsRefusedByName)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "the shared database applies to PostgreSQL";
    Start s;
    const db::ConnectParams p = TestEngine::freshServer(s.folder.path());
    {
        db::Database other(QStringLiteral("other program"));
        other.open(p);
        db::Query(other, QStringLiteral("create table notes(id integer primary key, body text)")).exec();
        other.close();
    }
    try {
        s.data.connectServer(p);
        ADD_FAILURE() << "opened";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.refusesTheDatabase());
        EXPECT_TRUE(e.message().contains(p.name)) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("其他程序"))) << e.what();
    }
    db::Database look(QStringLiteral("look"));
    look.open(p);
    EXPECT_FALSE(look.dialect().tableExists(look, QStringLiteral("schema_version")));
    TestEngine::dispose(look);
}

TEST(Startup, ClosingWritesALogoutRowOnlyAfterALoginReachedTheDatabase)
{
    Start s;
    PromptScope prompt;
    MainWindow w;
    ASSERT_TRUE(w.startRun());
    s.data.connectServer(TestEngine::freshServer(s.folder.path()));
    const auto rows = [&] {
        db::Query q(s.data.server(), QStringLiteral("select count(*) from yhczrz where sbsj like :p"));
        q.bind(QStringLiteral("p"), QStringLiteral("退出时间：%")).exec();
        return db::scalarInt(q);
    };
    EXPECT_TRUE(w.FormCloseQuery());
    EXPECT_EQ(rows(), 0);
    Session::current().LoggedIn = true;
    Session::current().OperatorName = QStringLiteral("管理员");
    EXPECT_TRUE(w.FormCloseQuery());
    EXPECT_EQ(rows(), 1);

    // A failed logout insert keeps the window open and shows the error.
    Session::current().LoggedIn = true;
    db::Query(s.data.server(), QStringLiteral("drop table yhczrz")).exec();
    EXPECT_FALSE(w.FormCloseQuery());
    EXPECT_FALSE(prompt->lastMessage().isEmpty());
    TestEngine::dispose(s.data.server());
}

// An existing database is copied into backup/ before a migration changes it:
// the SQLite file by SQLite's online backup, the shared PostgreSQL database by
// pg_dump. Without a copy there is no migration, and the user hears why.
TEST(Startup, ExistingDatabaseIsBackedUpBeforeAMigrationAndNotMigratedWithoutACopy)
{
    const bool pg = TestEngine::postgres();
    for (const bool backupPossible : {true, false}) {
        SCOPED_TRACE(backupPossible ? "copy made" : "no copy possible");
        Start s;
        const db::ConnectParams p = TestEngine::freshServer(s.folder.path());
        s.data.connectServer(p);
        s.data.server().close();
        const QString backup = s.folder.file(QStringLiteral("backup"));
        if (!backupPossible) {
            QDir(backup).removeRecursively();
            QFile blocker(backup); // a file where the folder should be
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        db::registerMigrations(db::Side::Server, {{QStringLiteral("test-backup-001"), QStringLiteral("a later table"),
                                                   [](db::Database &d) { db::createTable(d, db::Table{"t_later", {db::id("iid")}}); }}});
        const auto restoreMigrations = qScopeGuard([] {
            db::clearRegisteredMigrations();
            registerAllMigrations();
        });
        if (backupPossible) {
            s.data.connectServer(p);
            const QStringList copies = QDir(backup).entryList({pg ? p.name + QStringLiteral("-*.dump") : QStringLiteral("hqlndb-*.db")});
            ASSERT_EQ(copies.size(), 1);
            QFile copy(QDir(backup).filePath(copies[0]));
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.read(5), pg ? QByteArray("PGDMP") : QByteArray("SQLit"));
        } else {
            try {
                s.data.connectServer(p);
                ADD_FAILURE() << "migrated without a copy";
            } catch (const db::DbError &e) {
                EXPECT_TRUE(e.refusesTheDatabase());
                EXPECT_TRUE(e.message().contains(QStringLiteral("数据库没有升级"))) << e.what();
            }
            db::Database look(QStringLiteral("look"));
            look.open(p);
            EXPECT_FALSE(look.dialect().tableExists(look, QStringLiteral("t_later")));
            look.close();
        }
        if (pg) {
            db::Database look(QStringLiteral("look"));
            look.open(p);
            TestEngine::dispose(look);
        }
    }
}

TEST(Startup, UnreachablePostgresFailsQuickly)
{
    db::Database d(QStringLiteral("unreachable"));
    db::ConnectParams p;
    p.engine = db::Engine::PostgreSQL;
    p.host = QStringLiteral("10.255.255.1"); // not routed
    p.port = 10320;
    p.user = QStringLiteral("sa");
    p.connectTimeoutSec = 2;
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(d.open(p), db::DbError);
    EXPECT_LT(t.elapsed(), 6000);
}

namespace {

// The migrations of this release.
const QStringList kThisRelease{"members-012-photo-keys-on-insert", "members-013-photos-of-numbers-issued-again",
                               "clinic-staff-003-appointment-keys-on-insert",
                               "clinic-staff-004-appointments-of-numbers-issued-again"};

// A database in `folder` as the release before this one left it, and this
// release's migrations with one more over a large table, which takes `ms`;
// the program's own migrations again at the end.
struct OlderDatabase {
    db::ConnectParams params;
    OlderDatabase(const QString &folder, int ms)
    {
        db::Database older(QStringLiteral("older"));
        TestEngine::openOlderServer(older, folder, kThisRelease);
        params = older.params();
        db::registerMigrations(db::Side::Server, {{QStringLiteral("test-together-001"), QStringLiteral("a long one"),
                                                   [ms](db::Database &) {
                                                       std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                                                   }}});
    }
    ~OlderDatabase()
    {
        db::clearRegisteredMigrations();
        registerAllMigrations();
    }
};

UpgradeWaitBox *upgradeWaitBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<UpgradeWaitBox *>(w)) return box;
    return nullptr;
}

// Copies of the database in a folder's backup/.
qsizetype backupsIn(const QString &folder)
{
    return QDir(QDir(folder).filePath(QStringLiteral("backup"))).entryList(QDir::Files).size();
}

// The migrations the database records.
qint64 appliedIn(const db::ConnectParams &p)
{
    db::Database look(QStringLiteral("look"));
    look.open(p);
    db::Query q(look, QStringLiteral("select count(*) from schema_version"));
    q.exec();
    return db::scalarInt(q);
}

} // namespace

// Workstations of the new version started together, or a moment apart, on a
// database one upgrade behind: one upgrades it, with one backup, under the
// database's lock; each other waits for it (and is told it waits) or finds it
// done, and starts. Each is a connection of its own from a thread of its own,
// with its own program folder's backup/.
TEST(Startup, WorkstationsStartedTogetherOnAnOlderDatabaseUpgradeItOnce)
{
    const struct {
        int workstations;
        int apartMs;
    } cases[] = {{2, 0}, {5, 0}, {2, 300}, {5, 300}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 workstations %2 ms apart").arg(c.workstations).arg(c.apartMs).toStdString());
        Start s;
        const OlderDatabase older(s.folder.path(), 800);
        const db::ConnectParams &p = older.params;
        const QList<db::Migration> all = db::registeredMigrations(db::Side::Server);

        struct Workstation {
            QString folder;
            std::atomic<int> pauses{0}, overs{0};
            QString failed;
        };
        std::vector<std::unique_ptr<Workstation>> ws;
        std::vector<std::thread> threads;
        std::atomic<int> ready{0};
        for (int i = 0; i < c.workstations; ++i) {
            ws.push_back(std::make_unique<Workstation>());
            ws.back()->folder = s.folder.file(QStringLiteral("ws%1").arg(i));
        }
        for (int i = 0; i < c.workstations; ++i)
            threads.emplace_back([&, i] {
                Workstation &w = *ws[size_t(i)];
                ++ready;
                while (ready < c.workstations) std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::milliseconds(i * c.apartMs));
                db::Database d(QStringLiteral("workstation %1").arg(i));
                try {
                    d.open(p);
                    db::migrate(d, all, QDir(w.folder).filePath(QStringLiteral("backup")),
                                {[&w](const db::UpgradeHolder &) {
                                     ++w.pauses;
                                     return true;
                                 },
                                 [&w] { ++w.overs; }});
                    // It starts: its first screen reads.
                    db::Query q(d, QStringLiteral("select count(*) from x_yyb"));
                    q.exec();
                } catch (const db::DbError &e) {
                    w.failed = e.message() + u' ' + e.detail();
                } catch (const std::exception &e) {
                    w.failed = QString::fromUtf8(e.what());
                }
            });
        for (std::thread &t : threads) t.join();

        qsizetype backups = 0;
        int waited = 0;
        for (const auto &w : ws) {
            EXPECT_TRUE(w->failed.isEmpty()) << qPrintable(w->failed);
            backups += backupsIn(w->folder);
            if (w->pauses > 0) ++waited;
            EXPECT_EQ(w->overs.load(), w->pauses > 0 ? 1 : 0);
        }
        EXPECT_EQ(backups, 1);
        if (c.apartMs == 0) EXPECT_EQ(waited, c.workstations - 1);
        else EXPECT_GE(waited, 1);

        db::Database look(QStringLiteral("look"));
        look.open(p);
        db::Query rows(look, QStringLiteral("select count(*), count(distinct id) from schema_version"));
        rows.exec();
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.integer(0), all.size());
        EXPECT_EQ(rows.integer(1), all.size());
        TestEngine::dispose(look);
    }
}

// The window of a workstation that waits for another's upgrade stays alive
// and says why it waits; once the upgrade is over the notice goes and the
// start goes on.
TEST(Startup, AStartWaitingForAnotherWorkstationsUpgradeSaysSoAndKeepsItsWindowAlive)
{
    Start s;
    const OlderDatabase older(s.folder.path(), 1500);
    const db::ConnectParams &p = older.params;
    std::atomic<bool> upgrading{false};
    QString otherFailed;
    std::thread other([&] {
        db::Database d(QStringLiteral("other workstation"));
        try {
            d.open(p);
            upgrading = true;
            db::migrate(d, db::registeredMigrations(db::Side::Server), s.folder.file(QStringLiteral("other-backup")));
        } catch (const std::exception &e) {
            otherFailed = QString::fromUtf8(e.what());
        }
    });
    while (!upgrading) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    int ticks = 0;
    QStringList shown;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        if (UpgradeWaitBox *box = upgradeWaitBox(); box && box->isVisible())
            shown << box->findChild<QLabel *>(QStringLiteral("upgradeWaitText"))->text();
    });
    tick.start(50);
    s.data.setUpgradeWait(upgradeWaitNotice());
    EXPECT_NO_THROW(s.data.connectServer(p));
    tick.stop();
    other.join();
    EXPECT_TRUE(otherFailed.isEmpty()) << qPrintable(otherFailed);
    EXPECT_GE(ticks, 5);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("其他电脑正在升级数据库，请稍候……\n正在升级的电脑："))) << qPrintable(shown.first());
    EXPECT_EQ(upgradeWaitBox(), nullptr);
    TestEngine::dispose(s.data.server());
}

// The upgrading workstation stopped (a frozen machine): its lock stays held
// and nothing moves. The start that waits names it in its box, and the user
// leaves by 退出, Escape or closing the box: the start ends having changed
// nothing, and the login ends the program without a word.
TEST(Startup, AStartHeldUpByAStoppedUpgradeNamesItsWorkstationAndLetsTheUserLeave)
{
    Start s;
    const OlderDatabase older(s.folder.path(), 0);
    const db::ConnectParams &p = older.params;
    const qint64 before = appliedIn(p);
    const std::function<void(UpgradeWaitBox &)> leaves[] = {
        [](UpgradeWaitBox &box) { box.findChild<QPushButton *>(QStringLiteral("quitButton"))->click(); },
        [](UpgradeWaitBox &box) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&box, &esc);
        },
        [](UpgradeWaitBox &box) { box.close(); },
    };
    for (const auto &leave : leaves) {
        db::Database stopped(QStringLiteral("stopped workstation"));
        stopped.open(p);
        ASSERT_TRUE(stopped.dialect().tryLockUpgrade(stopped));
        QString told;
        bool inputBlocked = false;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            UpgradeWaitBox *box = upgradeWaitBox();
            if (!box || !box->isVisible() || !told.isEmpty()) return;
            told = box->findChild<QLabel *>(QStringLiteral("upgradeWaitText"))->text();
            inputBlocked = QApplication::activeModalWidget() == box;
            leave(*box);
        });
        tick.start(50);
        s.data.setUpgradeWait(upgradeWaitNotice());
        try {
            s.data.connectServer(p);
            ADD_FAILURE() << "started";
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.kind(), db::DbError::Kind::Left);
        }
        tick.stop();
        EXPECT_TRUE(told.contains(QStringLiteral("正在升级的电脑：") + QSysInfo::machineHostName().left(20))) << qPrintable(told);
        EXPECT_TRUE(inputBlocked);
        EXPECT_EQ(upgradeWaitBox(), nullptr);
        EXPECT_FALSE(s.data.server().isOpen());
        EXPECT_EQ(appliedIn(p), before);
        EXPECT_EQ(backupsIn(s.folder.path()), 0);
    }
    // A wait long enough to mean trouble says what to do.
    const db::UpgradeHolder holder{QStringLiteral("front-desk"), QDateTime::currentDateTime()};
    EXPECT_FALSE(UpgradeWaitBox::text(holder, UpgradeWaitBox::kTroubleSeconds - 1).contains(QStringLiteral("停住")));
    EXPECT_TRUE(UpgradeWaitBox::text(holder, UpgradeWaitBox::kTroubleSeconds).contains(QStringLiteral("停住")));
    db::Database done(QStringLiteral("done"));
    done.open(p);
    TestEngine::dispose(done);
}

// Another workstation holds the database as a commit does, and no read of a
// start gets through: an upgrade stopped at its commit (its workstation named
// with its lock), or other work (on SQLite beside the mark a killed upgrader
// left). The start waits in its box, told which of the two it waits for, and
// goes on, finishing the upgrade, once the lock is let go; or the user leaves,
// and the start ends having changed nothing.
TEST(Startup, AStartHeldUpByAnotherWorkstationsLockWaitsInItsBoxThenGoesOnOrLeaves)
{
    const bool pg = TestEngine::postgres();
    const struct {
        const char *name;
        bool upgrading;
        bool leaves;
    } cases[] = {
        {"an upgrade stopped at its commit, let go", true, false},
        {"an upgrade stopped at its commit, left", true, true},
        {"other work, let go", false, false},
        {"other work, left", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Start s;
        const OlderDatabase older(s.folder.path(), 0);
        const db::ConnectParams &p = older.params;
        const qint64 before = appliedIn(p);
        db::Database holder(QStringLiteral("holding workstation"));
        holder.open(p);
        if (c.upgrading) {
            ASSERT_TRUE(holder.dialect().tryLockUpgrade(holder));
        } else if (!pg) {
            QFile mark(QFileInfo(p.sqliteFile).canonicalFilePath() + QStringLiteral("-lock"));
            ASSERT_TRUE(mark.open(QIODevice::WriteOnly) && mark.write(db::UpgradeHolder::mark().toUtf8()) > 0);
        }
        QSqlQuery hold(holder.handle());
        ASSERT_TRUE(hold.exec(pg ? QStringLiteral("begin") : QStringLiteral("begin exclusive")));
        if (pg) ASSERT_TRUE(hold.exec(QStringLiteral("lock table schema_version in access exclusive mode")));
        bool held = true;
        const auto letGo = [&] {
            if (!std::exchange(held, false)) return;
            hold.exec(QStringLiteral("rollback"));
            if (c.upgrading) holder.dialect().unlockUpgrade(holder);
        };

        QString told;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            UpgradeWaitBox *box = upgradeWaitBox();
            if (!box || !box->isVisible() || !told.isEmpty()) return;
            told = box->findChild<QLabel *>(QStringLiteral("upgradeWaitText"))->text();
            if (c.leaves) box->findChild<QPushButton *>(QStringLiteral("quitButton"))->click();
            else letGo();
        });
        tick.start(50);
        s.data.setUpgradeWait(upgradeWaitNotice());
        QElapsedTimer took;
        took.start();
        bool left = false;
        try {
            s.data.connectServer(p);
        } catch (const db::DbError &e) {
            left = e.kind() == db::DbError::Kind::Left;
            if (!left) ADD_FAILURE() << qPrintable(e.message());
        }
        tick.stop();
        letGo();
        EXPECT_EQ(left, c.leaves);
        EXPECT_LT(took.elapsed(), 5000);
        if (c.upgrading)
            EXPECT_TRUE(told.contains(QStringLiteral("正在升级的电脑：") + QSysInfo::machineHostName().left(20)))
                << qPrintable(told);
        else
            EXPECT_TRUE(told.startsWith(QStringLiteral("数据库正忙于其他电脑的工作")) && !told.contains(QStringLiteral("升级")))
                << qPrintable(told);
        EXPECT_EQ(upgradeWaitBox(), nullptr);
        if (c.leaves) {
            EXPECT_FALSE(s.data.server().isOpen());
            EXPECT_EQ(appliedIn(p), before);
            EXPECT_EQ(backupsIn(s.folder.path()), 0);
        } else {
            EXPECT_GT(appliedIn(p), before);
        }
        holder.close();
        s.data.server().close();
        db::Database done(QStringLiteral("done"));
        done.open(p);
        TestEngine::dispose(done);
    }
}

// A workstation that writes transaction after transaction without a pause
// keeps a SQLite file from every reader that polls for it (the file is free
// only between two of them), longer than a statement waits: the start waits
// its turn in its box, told the database is busy with other work, and goes
// on once the writer stops.
TEST(Startup, AStartBesideAWriterThatNeverPausesWaitsItsTurnInItsBox)
{
    if (TestEngine::postgres()) GTEST_SKIP() << "PostgreSQL grants its locks in the order they were asked for";
    Start s;
    db::ConnectParams p =
        s.freshServerWith(db::Table{QStringLiteral("t_work"), {db::id(QStringLiteral("iid")), db::integer(QStringLiteral("n"))}});
    // A statement waits 2 s here, not 10, for the test's sake.
    p.busyTimeoutMs = 2000;

    std::atomic<bool> seen{false};
    std::atomic<int> done{0};
    QString writerFailed;
    std::thread writer([&] {
        db::Database d(QStringLiteral("writing workstation"));
        try {
            d.open(p);
            QSqlQuery q(d.handle());
            QElapsedTimer since;
            since.start();
            QElapsedTimer sinceSeen;
            // Until a while after the box showed, or past the time a statement waits.
            while (!(seen && sinceSeen.isValid() && sinceSeen.hasExpired(500)) && !since.hasExpired(4000)) {
                if (seen && !sinceSeen.isValid()) sinceSeen.start();
                if (!q.exec(QStringLiteral("begin exclusive")) || !q.exec(QStringLiteral("insert into t_work(n) values(1)")))
                    throw std::runtime_error(q.lastError().text().toStdString());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (!q.exec(QStringLiteral("commit"))) throw std::runtime_error(q.lastError().text().toStdString());
                ++done;
            }
        } catch (const std::exception &e) {
            writerFailed = QString::fromUtf8(e.what());
        }
    });
    while (done == 0 && writerFailed.isEmpty()) std::this_thread::yield();

    QString told;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        UpgradeWaitBox *box = upgradeWaitBox();
        if (!box || !box->isVisible() || !told.isEmpty()) return;
        told = box->findChild<QLabel *>(QStringLiteral("upgradeWaitText"))->text();
        seen = true;
    });
    tick.start(50);
    s.data.setUpgradeWait(upgradeWaitNotice());
    QString refused;
    try {
        s.data.connectServer(p);
    } catch (const db::DbError &e) {
        refused = e.message();
    }
    tick.stop();
    writer.join();
    EXPECT_TRUE(writerFailed.isEmpty()) << qPrintable(writerFailed);
    EXPECT_TRUE(refused.isEmpty()) << qPrintable(refused);
    EXPECT_TRUE(told.startsWith(QStringLiteral("数据库正忙于其他电脑的工作"))) << qPrintable(told);
    EXPECT_EQ(upgradeWaitBox(), nullptr);
    // Started, its statements wait as long as any.
    ASSERT_TRUE(s.data.server().isOpen());
    db::Query waits(s.data.server(), QStringLiteral("pragma busy_timeout"));
    waits.exec();
    EXPECT_EQ(db::scalarInt(waits), p.busyTimeoutMs);
}

// A step of the upgrade that waits for another workstation's read (its
// commit, its change of the table) waits as long as any statement does: the
// start's brief wait is for its own reads, and the upgrade is not told as failed.
TEST(Startup, AnUpgradeStepWaitsForAnotherWorkstationsReadAsLongAsAnyStatement)
{
    Start s;
    const OlderDatabase older(s.folder.path(), 0);
    const db::ConnectParams &p = older.params;
    {
        db::Database d(QStringLiteral("maker"));
        d.open(p);
        db::createTable(d, db::Table{QStringLiteral("t_read"), {db::id(QStringLiteral("iid"))}});
    }
    db::registerMigrations(db::Side::Server, {{QStringLiteral("test-read-001"), QStringLiteral("changes a table being read"),
                                               [](db::Database &d) {
                                                   db::addColumn(d, QStringLiteral("t_read"), db::integer(QStringLiteral("n")));
                                               }}});
    std::atomic<bool> reading{false};
    QString readerFailed;
    std::thread reader([&] {
        db::Database d(QStringLiteral("reading workstation"));
        try {
            d.open(p);
            QSqlQuery q(d.handle());
            if (!q.exec(QStringLiteral("begin")) || !q.exec(QStringLiteral("select count(*) from t_read")) || !q.next())
                throw std::runtime_error(q.lastError().text().toStdString());
            reading = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
            q.exec(QStringLiteral("rollback"));
        } catch (const std::exception &e) {
            readerFailed = QString::fromUtf8(e.what());
            reading = true;
        }
    });
    while (!reading) std::this_thread::yield();
    QString refused;
    try {
        s.data.connectServer(p);
    } catch (const db::DbError &e) {
        refused = e.message();
    }
    reader.join();
    EXPECT_TRUE(readerFailed.isEmpty()) << qPrintable(readerFailed);
    EXPECT_TRUE(refused.isEmpty()) << qPrintable(refused);
    if (refused.isEmpty()) {
        db::Query changed(s.data.server(), QStringLiteral("select count(n) from t_read"));
        EXPECT_NO_THROW(changed.exec());
    }
    s.data.server().close();
    db::Database done(QStringLiteral("done"));
    done.open(p);
    TestEngine::dispose(done);
}
