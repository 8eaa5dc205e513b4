#include "support/DbFixture.h"

#include "app/AllMigrations.h"
#include "core/ProgramFolder.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

#include <QDir>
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

void TestEngine::dispose(db::Database &db)
{
    if (db.engine() != db::Engine::PostgreSQL || db.params().schema.isEmpty() || !db.isOpen()) return;
    try {
        db::Query(db, QStringLiteral("drop schema ") + db.params().schema + QStringLiteral(" cascade")).exec();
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
    data->openLocal();
    data->connectServer(TestEngine::freshServer(folder->path()));
}

void DbTest::TearDown()
{
    if (data) TestEngine::dispose(data->server());
    data.reset();
    settings.reset();
    folder.reset();
    Session::reset();
}
