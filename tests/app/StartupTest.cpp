#include "app/AllMigrations.h"
#include "app/ui/MainWindow.h"
#include "core/DataModule.h"
#include "core/ProgramFolder.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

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

TEST(Startup, ALocalFileThatCannotBeOpenedEndsTheRun)
{
    const auto garbage = [](const QString &f) {
        QFile file(f);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(4096, 'x'));
    };
    const auto directory = [](const QString &f) { QDir().mkpath(f); };
    for (const auto &spoil : {std::function<void(const QString &)>(garbage), std::function<void(const QString &)>(directory)}) {
        Start s;
        PromptScope prompt;
        spoil(s.folder.file(QStringLiteral("dat/pdxvo.db")));
        MainWindow w;
        QSignalSpy ended(&w, &MainWindow::runEnded);
        EXPECT_FALSE(w.startRun());
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("bddata error"));
        ASSERT_EQ(ended.count(), 1);
        EXPECT_EQ(ended.at(0).at(0).toInt(), 1);
    }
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

TEST(Startup, ExistingSqliteDatabaseIsBackedUpBeforeAMigration)
{
    Start s;
    s.data.connectServer(TestEngine::freshServer(s.folder.path()));
    if (TestEngine::postgres()) GTEST_SKIP() << "file backup applies to SQLite";
    s.data.server().close();
    db::registerMigrations(db::Side::Server, {{QStringLiteral("test-backup-001"), QStringLiteral("a later table"),
                                               [](db::Database &d) { db::createTable(d, db::Table{"t_later", {db::id("iid")}}); }}});
    s.data.connectServer(TestEngine::freshServer(s.folder.path()));
    db::clearRegisteredMigrations();
    registerAllMigrations();
    const QStringList copies = QDir(s.folder.file(QStringLiteral("backup"))).entryList({QStringLiteral("hqlndb-*.db")});
    EXPECT_EQ(copies.size(), 1);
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
