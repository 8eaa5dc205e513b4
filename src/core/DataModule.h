#pragma once

#include "core/db/Database.h"
#include "core/db/Schema.h"
#include "core/db/SqliteInUse.h"

#include <memory>

#include <utility>

class Settings;

// Tdbhouse: the two connections of the run. The server database is shared by
// every workstation; the local database holds this workstation's work and
// print tables.
class DataModule {
public:
    DataModule();
    ~DataModule();

    static DataModule &instance();
    static bool exists();

    db::Database &server() { return server_; }
    db::Database &local() { return local_; }

    // Opens dat/pdxvo.db, creating it with its tables when the file is missing.
    // Throws db::DbError when the file exists but cannot be opened.
    void openLocal();

    // Connects the server database: the SQLite file dat/hqlndb.db, or
    // PostgreSQL at `serverBox` with the [database] settings. Migrates it.
    // Throws db::DbError when it cannot.
    void connectServer(const QString &serverBox, const Settings &settings);
    // Connects with explicit parameters (tests, reconnect).
    void connectServer(const db::ConnectParams &params);
    // Reopens the server connection as it was last opened; errors are ignored.
    void reconnectServer();

    // How a start waits while another workstation upgrades the database it
    // opens (the window's notice); by default it sleeps.
    void setUpgradeWait(db::UpgradeWait wait) { upgradeWait_ = std::move(wait); }

    // Throws db::DbError naming the setting when [database] is wrong.
    static db::ConnectParams serverParams(const QString &serverBox, const Settings &settings);

private:
    // How long a start's read waits for another workstation's lock before the start waits in its box.
    static constexpr int kStartBusyTimeoutMs = 500;
    void holdInUse(const db::ConnectParams &params);
    // Who holds the server's upgrade lock, as far as it tells; empty when not known.
    db::UpgradeHolder upgradeHolder();
    // Waits a moment while another workstation holds the database the start
    // reads: in the start's box when it has one (`told` set). False: the user left.
    bool waitOutBusy(const db::UpgradeHolder &holder, bool &told);
    db::Database server_;
    db::Database local_;
    db::ConnectParams lastServer_;
    db::UpgradeWait upgradeWait_;
    // Held while the server database is a SQLite file: a move of the clinic
    // off it waits for no workstation to have it open.
    std::unique_ptr<db::SqliteInUse> serverInUse_;
};

// The screens' way to the two databases of the run.
inline db::Database &server() { return DataModule::instance().server(); }
inline db::Database &local() { return DataModule::instance().local(); }
