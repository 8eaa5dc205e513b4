#include "core/DataModule.h"

#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
DataModule *g_instance = nullptr;
}

DataModule::DataModule() : server_(QStringLiteral("server")), local_(QStringLiteral("local"))
{
    g_instance = this;
}

DataModule::~DataModule()
{
    if (g_instance == this) g_instance = nullptr;
}

DataModule &DataModule::instance()
{
    Q_ASSERT(g_instance);
    return *g_instance;
}

bool DataModule::exists()
{
    return g_instance != nullptr;
}

void DataModule::openLocal()
{
    db::ConnectParams p;
    p.engine = db::Engine::SQLite;
    p.sqliteFile = ProgramFolder::file(QStringLiteral("dat/pdxvo.db"));
    local_.open(p);
    try {
        db::migrate(local_, db::registeredMigrations(db::Side::Local), ProgramFolder::file(QStringLiteral("backup")),
                    upgradeWait_);
        // Write-ahead: a commit waits for the disk once, where the rollback
        // journal waits for it three times and removes a file; a save's local
        // steps are waited for beside the server's. Only once the file is
        // known to be ours: another program's is never written.
        db::Query(local_, QStringLiteral("pragma journal_mode = wal")).exec();
    } catch (...) {
        local_.close();
        throw;
    }
}

db::ConnectParams DataModule::serverParams(const QString &serverBox, const Settings &settings)
{
    // Refused as the database itself is: the message names the setting, and no
    // other database than the one it names is opened or made.
    if (const QString problem = settings.databaseProblem(); !problem.isEmpty())
        throw db::DbError(db::DbError::Kind::Unusable, QString(), problem);
    db::ConnectParams p;
    if (settings.database.isPostgres()) {
        p.engine = db::Engine::PostgreSQL;
        p.host = serverBox.trimmed();
        p.port = settings.database.port;
        p.name = settings.database.name;
        p.user = settings.database.user;
        p.password = settings.database.password;
    } else {
        p.engine = db::Engine::SQLite;
        p.sqliteFile = ProgramFolder::file(QStringLiteral("dat/hqlndb.db"));
    }
    return p;
}

void DataModule::connectServer(const QString &serverBox, const Settings &settings)
{
    connectServer(serverParams(serverBox, settings));
}

// Taken once the file is known to be this program's: beside another
// program's file nothing is made.
void DataModule::holdInUse(const db::ConnectParams &params)
{
    if (params.engine != db::Engine::SQLite) return;
    serverInUse_ = db::SqliteInUse::take(params.sqliteFile, db::SqliteInUse::Mode::Shared);
    if (!serverInUse_)
        throw db::DbError(db::DbError::Kind::Unusable, QStringLiteral("%1 is being moved").arg(params.sqliteFile),
                          QStringLiteral("数据库 %1 正在迁移到 PostgreSQL，迁移结束前不能使用。"
                                         "迁移结束后，请按它的提示把本工作站设为使用 PostgreSQL。")
                              .arg(QDir::toNativeSeparators(params.sqliteFile)));
}

void DataModule::connectServer(const db::ConnectParams &params)
{
    lastServer_ = params;
    serverInUse_.reset();
    // A start's reads wait a moment for another workstation's lock. Held
    // longer (a writer that keeps the database, an upgrade stopped at its
    // commit), the start waits in its box, where the user may leave, and is
    // made again; the upgrade's own steps wait as long as any (migrate).
    server_.setBriefBusyTimeout(kStartBusyTimeoutMs);
    bool waited = false;
    const auto over = qScopeGuard([this, &waited] {
        server_.setBriefBusyTimeout(std::nullopt);
        if (waited && upgradeWait_.over) upgradeWait_.over();
    });
    // Another workstation may change the tables while this one starts (its
    // statistics made at closing, its upgrade). A start is nothing its
    // operator could knowingly repeat: it is made again until it holds; its
    // reads and each migration's transaction leave nothing behind. Each new
    // try waits a little longer, so that the tries outlast an upgrade that
    // changes table after table for some seconds.
    constexpr int kStarts = 50;
    for (int start = 1;;) {
        try {
            server_.open(params);
            db::migrate(server_, db::registeredMigrations(db::Side::Server), ProgramFolder::file(QStringLiteral("backup")),
                        upgradeWait_);
            holdInUse(params);
            server_.setBriefBusyTimeout(std::nullopt);
            return;
        } catch (const db::DbError &e) {
            const bool busy = e.kind() == db::DbError::Kind::Busy;
            db::UpgradeHolder holder;
            if (busy) holder = upgradeHolder();
            server_.close();
            if (busy) {
                if (!waitOutBusy(holder, waited)) throw db::DbError(db::DbError::Kind::Left, QString());
                continue;
            }
            if (e.kind() != db::DbError::Kind::Changed || start == kStarts) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(20 * start++, 500)));
        } catch (...) {
            server_.close();
            throw;
        }
    }
}

db::UpgradeHolder DataModule::upgradeHolder()
{
    try {
        return server_.dialect().upgradeHolder(server_);
    } catch (const db::DbError &) {
        return {};
    }
}

bool DataModule::waitOutBusy(const db::UpgradeHolder &holder, bool &told)
{
    bool stays = true;
    // An upgrade's workstation is named; other work is no upgrade, and is not told as one.
    if (holder.known() && upgradeWait_.pause) {
        told = true;
        stays = upgradeWait_.pause(holder);
    } else if (!holder.known() && upgradeWait_.busy) {
        told = true;
        stays = upgradeWait_.busy();
    }
    // A refusal without a wait (two writers meeting) is not tried again at once.
    if (stays) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return stays;
}

void DataModule::reconnectServer()
{
    try {
        // Reopened in place when it was open once: statements made on it stay usable.
        if (QSqlDatabase::contains(server_.connectionName())) server_.reconnect();
        else server_.open(lastServer_);
    } catch (...) {
    }
}
