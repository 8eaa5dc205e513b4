#include "core/db/Schema.h"

#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/OnlineBackup.h"
#include "core/db/PgDump.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/OwnerOnly.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

namespace db {

namespace {

QString columnSql(const Dialect &d, const Column &c)
{
    QString s = c.name + u' ' + d.columnType(c);
    if (c.type != ColType::Id) {
        if (c.primaryKey) s += QStringLiteral(" primary key");
        if (c.notNull && !c.primaryKey) s += QStringLiteral(" not null");
        if (c.hasBoolDefault) s += QStringLiteral(" default ") + d.boolLiteral(c.boolDefault);
        else if (!c.defaultSql.isEmpty()) s += QStringLiteral(" default ") + c.defaultSql;
    }
    return s;
}

QString databaseName(const Database &db)
{
    const ConnectParams &p = db.params();
    if (db.engine() == Engine::SQLite) return QDir::toNativeSeparators(p.sqliteFile);
    return p.host.isEmpty() ? p.name : QStringLiteral("%1（%2:%3）").arg(p.name, p.host).arg(p.port);
}

// A copy of a database in use before its schema changes: SQLite's online
// backup of the file, the distribution's pg_dump of the shared database. No
// copy, no upgrade.
void copyBeforeMigrating(Database &db, const QString &backupDir)
{
    const bool sqlite = db.engine() == Engine::SQLite;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = sqlite ? QFileInfo(db.params().sqliteFile).completeBaseName() : db.params().name;
    const QString target = QDir(backupDir).filePath(
        QStringLiteral("%1-%2.%3").arg(base, stamp, sqlite ? QStringLiteral("db") : QStringLiteral("dump")));
    if (QFile::exists(target)) return;
    try {
        if (!OwnerOnly::makeFolder(backupDir) || !QFileInfo(backupDir).isDir())
            throw DbError(DbError::Kind::Failed, QStringLiteral("cannot make folder ") + backupDir);
        if (sqlite) OnlineBackup::copyTogether({{&db, target}});
        else PgDump::dump(db.params(), target);
    } catch (const DbError &e) {
        throw DbError(DbError::Kind::Unusable, e.detail(),
                      QStringLiteral("升级数据库 %1 前不能把它备份到 %2，数据库没有升级。%3")
                          .arg(databaseName(db), QDir::toNativeSeparators(target),
                               sqlite || !PgDump::program().isEmpty()
                                   ? QStringLiteral("请检查备份文件夹的空间和权限后重试。")
                                   : QStringLiteral("请先安装 PostgreSQL 客户端程序（pg_dump）。")));
    }
}

QList<Migration> &registry(Side side)
{
    static QList<Migration> server, local;
    return side == Side::Server ? server : local;
}

} // namespace

void createTable(Database &db, const Table &t)
{
    QStringList cols;
    for (const Column &c : t.columns) cols << columnSql(db.dialect(), c);
    Query(db, QStringLiteral("create table %1 (%2)").arg(t.name, cols.join(QStringLiteral(", ")))).exec();
}

void createIndex(Database &db, const QString &table, const QStringList &columns, bool unique)
{
    const QString name = QStringLiteral("ix_%1_%2").arg(table, QStringList(columns).join(u'_'));
    Query(db, QStringLiteral("create %1index %2 on %3 (%4)")
                  .arg(unique ? QStringLiteral("unique ") : QString(), name, table, columns.join(QStringLiteral(", "))))
        .exec();
}

void addColumn(Database &db, const QString &table, const Column &c)
{
    Query(db, QStringLiteral("alter table %1 add column %2").arg(table, columnSql(db.dialect(), c))).exec();
}

namespace {

QSet<QString> appliedIn(Database &db)
{
    QSet<QString> applied;
    Query q(db, QStringLiteral("select id from schema_version"));
    q.exec();
    while (q.next()) applied.insert(q.text(QStringLiteral("id")));
    return applied;
}

// The migrations not applied yet; refuses a database made by a newer program.
QList<const Migration *> pendingOf(const QList<Migration> &migrations, const QSet<QString> &applied)
{
    QSet<QString> known;
    for (const Migration &m : migrations) known.insert(m.id);
    for (const QString &id : applied)
        if (!known.contains(id))
            throw DbError(DbError::Kind::Unusable, QStringLiteral("schema_version holds %1").arg(id),
                          QStringLiteral("数据库由较新版本的程序建立，本程序不能使用它，请先升级程序。"));
    QList<const Migration *> pending;
    for (const Migration &m : migrations)
        if (!applied.contains(m.id)) pending << &m;
    return pending;
}

// Tables without our record of them are another program's: taken over,
// they would be mixed with ours and changed beyond going back.
[[noreturn]] void refuseAnotherProgramsTables(Database &db)
{
    throw DbError(DbError::Kind::Unusable, QStringLiteral("tables but no schema_version in ") + databaseName(db),
                  db.engine() == Engine::SQLite
                      ? QStringLiteral("文件 %1 是其他程序的数据库，本程序不能使用它，也没有改动它。"
                                       "请把它移走，或换回本程序的数据文件。")
                            .arg(databaseName(db))
                      : QStringLiteral("数据库 %1 中有其他程序的数据表，本程序不能使用它，也没有改动它。")
                            .arg(databaseName(db)));
}

// Held for the length of an upgrade; waited for while another connection holds it.
class UpgradeLock {
public:
    // A session holds the lock once: an upgrade run by one that already holds
    // it (a move that makes the tables inside its own hold) leaves it to its taker.
    UpgradeLock(Database &db, const UpgradeWait &wait)
        : db_(db), wait_(wait), taken_(!db.dialect().holdsUpgradeLock(db))
    {
        if (taken_) take();
    }
    ~UpgradeLock()
    {
        if (taken_) db_.dialect().unlockUpgrade(db_);
    }
    UpgradeLock(const UpgradeLock &) = delete;
    UpgradeLock &operator=(const UpgradeLock &) = delete;

    void take()
    {
        const Dialect &d = db_.dialect();
        bool paused = false;
        const auto over = qScopeGuard([this, &paused] {
            if (paused && wait_.over) wait_.over();
        });
        if (d.tryLockUpgrade(db_)) return;
        // Who holds it is read again once a second, not at every try.
        UpgradeHolder holder;
        QElapsedTimer sinceRead;
        do {
            if (wait_.pause) {
                paused = true;
                if (!sinceRead.isValid() || sinceRead.hasExpired(kHolderReadMs)) {
                    holder = d.upgradeHolder(db_);
                    sinceRead.start();
                }
                if (!wait_.pause(holder)) throw DbError(DbError::Kind::Left, QString());
            }
        } while (!d.tryLockUpgrade(db_, kTryMs));
    }

private:
    static constexpr int kTryMs = 100;
    static constexpr int kHolderReadMs = 1000;
    Database &db_;
    const UpgradeWait &wait_;
    const bool taken_;
};

// One pass of the upgrade under the lock; false when the lock went with its
// session before a step (nothing of that step was done).
bool upgradeHeld(Database &db, const QList<Migration> &migrations, const QString &backupDir, bool &copied)
{
    // The session that began a step may be a new one: the lock went with the
    // old, and another workstation may be upgrading.
    const auto held = [&db] { return db.dialect().holdsUpgradeLock(db); };
    const bool existed = db.dialect().tableExists(db, QStringLiteral("schema_version"));
    if (!existed && db.dialect().hasTables(db)) refuseAnotherProgramsTables(db);
    if (!existed) {
        Transaction t(db);
        if (!held()) return false;
        createTable(db, Table{QStringLiteral("schema_version"),
                              {exactText(QStringLiteral("id")).key(), exactText(QStringLiteral("description")),
                               exactText(QStringLiteral("applied_at"))}});
        t.commit();
    }

    const QSet<QString> applied = appliedIn(db);
    const QList<const Migration *> pending = pendingOf(migrations, applied);
    if (pending.isEmpty()) return true;

    if (!copied && existed && !applied.isEmpty() && !backupDir.isEmpty()) copyBeforeMigrating(db, backupDir);
    copied = true;

    for (const Migration *m : pending) {
        try {
            Transaction t(db);
            if (!held()) return false;
            m->apply(db);
            Query(db, QStringLiteral("insert into schema_version(id, description, applied_at) values(:id, :d, :at)"))
                .bind(QStringLiteral("id"), m->id)
                .bind(QStringLiteral("d"), m->description)
                .bind(QStringLiteral("at"), Query::dateTimeText(QDateTime::currentDateTime()))
                .exec();
            t.commit();
        } catch (const DbError &e) {
            // A statement kept from before another workstation's change is
            // the caller's to try again; a refusal says its own reason.
            if (e.kind() == DbError::Kind::Changed || e.refusesTheDatabase()) throw;
            QString why = e.message();
            while (why.endsWith(u'。') || why.endsWith(u'！')) why.chop(1);
            throw DbError(DbError::Kind::Unusable, m->id + QStringLiteral(": ") + e.detail(),
                          QStringLiteral("数据库 %1 的升级没有完成：%2。没有完成的一步没有改动数据库，请稍后重新登录；"
                                         "仍然出错时，请与软件服务人员联系。")
                              .arg(databaseName(db), why));
        }
    }
    return true;
}

void upgrade(Database &db, UpgradeLock &lock, const QList<Migration> &migrations, const QString &backupDir)
{
    bool copied = false;
    for (int stale = 0;;) {
        try {
            if (upgradeHeld(db, migrations, backupDir, copied)) return;
            lock.take();
        } catch (const DbError &e) {
            // A statement kept from before the lock met the tables another
            // workstation's upgrade changed meanwhile; the kept ones are let
            // go, and under the lock no one changes them again.
            if (e.kind() != DbError::Kind::Changed || ++stale > 2) throw;
        }
    }
}

} // namespace

void migrate(Database &db, const QList<Migration> &migrations, const QString &backupDir, const UpgradeWait &wait)
{
    if (!backupDir.isEmpty()) OnlineBackup::removeCutParts(backupDir);
    // A start with nothing to apply takes no lock.
    const bool existed = db.dialect().tableExists(db, QStringLiteral("schema_version"));
    if (existed && pendingOf(migrations, appliedIn(db)).isEmpty()) return;
    // Another program's database is refused before anything is made beside
    // it. Tables seen without our record of them may be those of a first
    // upgrade under way, which made the record first.
    if (!existed && db.dialect().hasTables(db) && !db.dialect().tableExists(db, QStringLiteral("schema_version")))
        refuseAnotherProgramsTables(db);
    UpgradeLock lock(db, wait);
    // The upgrade's own steps wait for others' locks as long as any statement:
    // a start's brief wait is for its reads, and a step that gave up early
    // would be told as a failed upgrade.
    db.setBriefBusyTimeout(std::nullopt);
    upgrade(db, lock, migrations, backupDir);
}

void registerMigrations(Side side, const QList<Migration> &migrations)
{
    auto &r = registry(side);
    for (const Migration &m : migrations) {
        bool dup = false;
        for (const Migration &e : r) dup = dup || e.id == m.id;
        if (!dup) r.append(m);
    }
}

QList<Migration> registeredMigrations(Side side)
{
    return registry(side);
}

void clearRegisteredMigrations()
{
    registry(Side::Server).clear();
    registry(Side::Local).clear();
}

}
