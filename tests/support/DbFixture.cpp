#include "support/DbFixture.h"

#include "app/AllMigrations.h"
#include "core/ProgramFolder.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

TempProgramFolder::TempProgramFolder()
{
    ProgramFolder::setPath(dir_.path(), QStringLiteral("velmora"));
    ProgramFolder::ensureWorkingFolders();
}

TempProgramFolder::~TempProgramFolder()
{
    ProgramFolder::setPath(QString());
}

QString TempProgramFolder::file(const QString &relative) const
{
    return QDir(dir_.path()).filePath(relative);
}

bool TestEngine::postgres()
{
    return !qEnvironmentVariableIsEmpty("VELMORA_TEST_PG");
}

db::ConnectParams TestEngine::freshServer(const QString &folder)
{
    if (!postgres()) {
        db::ConnectParams p;
        p.engine = db::Engine::SQLite;
        p.sqliteFile = QDir(folder).filePath(QStringLiteral("dat/hqlndb.db"));
        return p;
    }
    db::ConnectParams p = db::ConnectParams::fromPgString(qEnvironmentVariable("VELMORA_TEST_PG"));
    p.schema = QStringLiteral("t_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    return p;
}

namespace {

// Migrating every table takes most of a database test's time, so each test
// program migrates once and every test gets a copy of that. The key changes
// when the program is rebuilt, its migrations change, or the day turns (a
// migration may write today's date).
QString templateKey(db::Side side)
{
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                     : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QFileInfo info(exe);
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(exe.toUtf8());
    h.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ' ' + QByteArray::number(info.size()));
    h.addData(QDate::currentDate().toString(Qt::ISODate).toUtf8());
    h.addData(side == db::Side::Server ? QByteArrayView("server") : QByteArrayView("local"));
    for (const db::Migration &m : db::registeredMigrations(side)) h.addData(m.id.toUtf8() + '\n');
    return QString::fromLatin1(h.result().toHex().left(16));
}

// A migrated SQLite file of `side`, made by the first test that asks for it;
// tests of other processes wait for it.
QString sqliteTemplate(db::Side side)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/db-templates");
    const QString prefix = side == db::Side::Server ? QStringLiteral("server-") : QStringLiteral("local-");
    const QString file = QDir(dir).filePath(prefix + templateKey(side) + QStringLiteral(".db"));
    if (QFileInfo::exists(file)) return file;
    QDir().mkpath(dir);
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // only a dead maker's lock is stale
    if (!lock.lock()) throw std::runtime_error("cannot lock the database template");
    if (QFileInfo::exists(file)) return file;
    // Templates of earlier builds; a day's margin spares one still being copied.
    for (const QFileInfo &old : QDir(dir).entryInfoList({prefix + QStringLiteral("*")}, QDir::Files))
        if (old.lastModified().daysTo(QDateTime::currentDateTime()) > 1) QFile::remove(old.filePath());
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    {
        db::Database d(QStringLiteral("velmora_template"));
        db::ConnectParams p;
        p.engine = db::Engine::SQLite;
        p.sqliteFile = part;
        d.open(p);
        db::migrate(d, db::registeredMigrations(side));
    }
    if (!QFile::rename(part, file)) throw std::runtime_error("cannot store the database template");
    return file;
}

void copyTemplate(db::Side side, const QString &target)
{
    const QString from = sqliteTemplate(side);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    if (!QFile::copy(from, target)) throw std::runtime_error("cannot copy the database template");
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

db::ConnectParams pgBase()
{
    return db::ConnectParams::fromPgString(qEnvironmentVariable("VELMORA_TEST_PG"));
}

const QString kPgCopyPrefix = QStringLiteral("velmora_t_");

// A connection to the test server's own database for making and dropping
// databases; it waits for an advisory lock as long as it takes. One serves the
// whole test program: a connection costs the server a process of its own.
struct PgAdmin {
    db::Database db{QStringLiteral("velmora_test_admin")};
    PgAdmin()
    {
        db::ConnectParams p = pgBase();
        p.busyTimeoutMs = 0;
        db.open(p);
    }
    void exec(const QString &sql) { db::Query(db, sql).exec(); }
};

// Never destroyed: the exit closes it, after the SQL drivers are gone.
PgAdmin &pgAdmin()
{
    static PgAdmin *admin = new PgAdmin;
    return *admin;
}

bool pgTemplateReady(PgAdmin &a, const QString &name)
{
    db::Query q(a.db, QStringLiteral("select datistemplate from pg_database where datname = :n"));
    q.bind(QStringLiteral("n"), name).exec();
    return q.next() && q.value(0).toBool();
}

// A migrated database of the test server marked as template; made once under
// an advisory lock, since the tests of a run start in parallel. A database left
// unmarked by a maker that died is made again.
QString pgTemplate(PgAdmin &a)
{
    const QString name = QStringLiteral("velmora_tpl_") + templateKey(db::Side::Server);
    if (pgTemplateReady(a, name)) return name;
    db::Query(a.db, QStringLiteral("select pg_advisory_lock(hashtext(:n))")).bind(QStringLiteral("n"), name).exec();
    if (!pgTemplateReady(a, name)) {
        a.exec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
        a.exec(QStringLiteral("create database %1").arg(name));
        {
            db::Database t(QStringLiteral("velmora_template"));
            db::ConnectParams p = pgBase();
            p.name = name;
            t.open(p);
            db::Query(t, QStringLiteral("create extension if not exists citext")).exec();
            db::migrate(t, db::registeredMigrations(db::Side::Server));
        }
        a.exec(QStringLiteral("alter database %1 is_template true").arg(name));
    }
    db::Query(a.db, QStringLiteral("select pg_advisory_unlock(hashtext(:n))")).bind(QStringLiteral("n"), name).exec();
    return name;
}

} // namespace

db::ConnectParams TestEngine::migratedServer(const QString &folder)
{
    if (!postgres()) {
        db::ConnectParams p = freshServer(folder);
        copyTemplate(db::Side::Server, p.sqliteFile);
        return p;
    }
    PgAdmin &a = pgAdmin();
    const QString from = pgTemplate(a);
    db::ConnectParams p = pgBase();
    p.name = kPgCopyPrefix + QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    // A file copy costs the server a third of the default's writing the copy
    // through the log, and nothing here must survive a crash.
    a.exec(QStringLiteral("create database %1 template %2 strategy file_copy").arg(p.name, from));
    return p;
}

void TestEngine::migratedLocal(const QString &folder)
{
    copyTemplate(db::Side::Local, QDir(folder).filePath(QStringLiteral("dat/pdxvo.db")));
}

void TestEngine::openOlderServer(db::Database &db, const QString &folder, const QStringList &later)
{
    QList<db::Migration> before;
    for (const db::Migration &m : db::registeredMigrations(db::Side::Server))
        if (!later.contains(m.id)) before << m;
    EXPECT_EQ(before.size() + later.size(), db::registeredMigrations(db::Side::Server).size()) << "a migration not registered";
    QDir(folder).mkpath(QStringLiteral("dat"));
    db.open(freshServer(folder));
    db::migrate(db, before);
}

void TestEngine::dispose(db::Database &db)
{
    if (db.engine() != db::Engine::PostgreSQL) return;
    const db::ConnectParams p = db.params();
    if (p.schema.isEmpty()) {
        if (!p.name.startsWith(kPgCopyPrefix)) return;
        db.close();
        try {
            // A connection the test left open (another workstation's) is ended:
            // without force the server waits five seconds for it, then refuses.
            pgAdmin().exec(QStringLiteral("drop database if exists %1 with (force)").arg(p.name));
        } catch (...) {
            // Left to go with the server.
        }
        return;
    }
    try {
        // Closed by the application's end, for a fixture that outlives it (a
        // benchmark's): its schema would stay on the server with its rows.
        if (!db.isOpen()) db.open(p);
        db::Query(db, QStringLiteral("drop schema ") + p.schema + QStringLiteral(" cascade")).exec();
    } catch (...) {
    }
}

void DbTest::SetUp()
{
    Session::reset();
    registerAllMigrations();
    folder = std::make_unique<TempProgramFolder>();
    settings = std::make_unique<Settings>();
    Settings::setInstance(settings.get());
    data = std::make_unique<DataModule>();
    TestEngine::migratedLocal(folder->path());
    data->openLocal();
    data->connectServer(TestEngine::migratedServer(folder->path()));
}

void DbTest::TearDown()
{
    if (data) TestEngine::dispose(data->server());
    data.reset();
    settings.reset();
    folder.reset();
    Session::reset();
}
