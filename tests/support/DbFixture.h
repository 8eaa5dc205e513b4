#pragma once

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/db/Database.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A temporary program folder for the length of a test.
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString &relative) const;

private:
    QTemporaryDir dir_;
};

// The engine under test: PostgreSQL when VELMORA_TEST_PG holds a libpq
// connection string, SQLite otherwise.
namespace TestEngine {
bool postgres();
// Fresh server-database parameters: a new SQLite file in `folder`, or a new
// private schema on the test server.
db::ConnectParams freshServer(const QString &folder);
// Server-database parameters of a private copy that already has every
// registered migration: a copied SQLite file in `folder`, or a new database on
// the test server made from a template.
db::ConnectParams migratedServer(const QString &folder);
// Puts a copy of a migrated local database in `folder`'s dat/pdxvo.db.
void migratedLocal(const QString &folder);
// Opens `db` on a fresh server database in `folder` with every registered
// migration but `later` (each one registered): a database as a program before
// them left it, for a test of what they make of its rows.
void openOlderServer(db::Database &db, const QString &folder, const QStringList &later);
// Drops the private schema or database of a PostgreSQL test database.
void dispose(db::Database &db);
}

// Temporary program folder, settings, both databases migrated with every
// registered table, and a clean login state.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    db::Database &server() { return data->server(); }
    db::Database &local() { return data->local(); }

    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<DataModule> data;
};
