#pragma once

#include "core/db/Dialect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {

class Database;

enum class ColType {
    Id,        // integer key given by the database
    Int,
    BigInt,
    Real,      // float quantities and rates
    Money,     // four-decimal currency
    Text,      // compared case-insensitively, sorted in Chinese order
    ExactText, // hashes and codes compared exactly
    Date,
    Timestamp,
    Bool,
    Blob,
};

struct Column {
    QString name;
    ColType type = ColType::Text;
    QString defaultSql; // SQL literal, for example "'否'" or "0"; empty = none
    bool notNull = false;
    bool primaryKey = false;
    bool boolDefault = false;
    bool hasBoolDefault = false;

    Column &def(const QString &sqlLiteral) { defaultSql = sqlLiteral; return *this; }
    Column &defBool(bool v) { hasBoolDefault = true; boolDefault = v; return *this; }
    Column &required() { notNull = true; return *this; }
    Column &key() { primaryKey = true; notNull = true; return *this; }
};

inline Column id(const QString &n) { Column c; c.name = n; c.type = ColType::Id; return c; }
inline Column integer(const QString &n) { Column c; c.name = n; c.type = ColType::Int; return c; }
inline Column bigint(const QString &n) { Column c; c.name = n; c.type = ColType::BigInt; return c; }
inline Column real(const QString &n) { Column c; c.name = n; c.type = ColType::Real; return c; }
inline Column money(const QString &n) { Column c; c.name = n; c.type = ColType::Money; return c; }
inline Column text(const QString &n) { Column c; c.name = n; c.type = ColType::Text; return c; }
inline Column exactText(const QString &n) { Column c; c.name = n; c.type = ColType::ExactText; return c; }
inline Column date(const QString &n) { Column c; c.name = n; c.type = ColType::Date; return c; }
inline Column timestamp(const QString &n) { Column c; c.name = n; c.type = ColType::Timestamp; return c; }
inline Column boolean(const QString &n) { Column c; c.name = n; c.type = ColType::Bool; return c; }
inline Column blob(const QString &n) { Column c; c.name = n; c.type = ColType::Blob; return c; }

struct Table {
    QString name;
    QList<Column> columns;
};

// Creates the table with the engine's types.
void createTable(Database &db, const Table &t);
// Creates an index named after the table and columns.
void createIndex(Database &db, const QString &table, const QStringList &columns, bool unique = false);
// Adds a column to an existing table.
void addColumn(Database &db, const QString &table, const Column &c);

struct Migration {
    QString id;          // never changes once released; "members-001-cards"
    QString description; // one line
    std::function<void(Database &)> apply;
};

// How a start waits while another connection upgrades the database: `pause`
// before each try of the lock, each of which waits a moment (a tenth of a
// second), told who holds it; false from it stops the wait, and migrate()
// throws DbError::Kind::Left having changed nothing. Then `over`, once, when
// the wait is over. Without them the start waits for as long as it takes.
// `busy` stands for `pause` where another workstation's work, no upgrade,
// keeps the database from the start's reads (DataModule::connectServer).
struct UpgradeWait {
    std::function<bool(const UpgradeHolder &holder)> pause;
    std::function<void()> over;
    std::function<bool()> busy = {};
};

// Applies the migrations not yet recorded in schema_version, each in its own
// transaction, all under the database's upgrade lock (Dialect::tryLockUpgrade)
// and after reading again under it what is applied: workstations started
// together upgrade once, the others wait (`wait`) and find it done. A
// migration starts only where its transaction's session holds the lock: one
// lost with a session (a reconnect) is taken again, and what is applied read
// again, before the next. Refuses a
// database that records a migration this program does not know (it was made
// by a newer program). When `backupDir` is given and the database already had
// a schema, it is copied there first, once per upgrade. A migration that fails
// is told as a failed upgrade (DbError::Kind::Unusable).
void migrate(Database &db, const QList<Migration> &migrations, const QString &backupDir = QString(),
             const UpgradeWait &wait = {});

// The migrations of the whole program, registered by each subsystem at start.
enum class Side { Server, Local };
void registerMigrations(Side side, const QList<Migration> &migrations);
QList<Migration> registeredMigrations(Side side);
void clearRegisteredMigrations();

}
