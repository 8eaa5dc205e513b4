#include "core/db/Schema.h"

#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

void migrate(Database &db, const QList<Migration> &migrations, const QString &backupDir)
{
    const bool existed = db.dialect().tableExists(db, QStringLiteral("schema_version"));
    if (!existed) {
        Transaction t(db);
        createTable(db, Table{QStringLiteral("schema_version"),
                              {exactText(QStringLiteral("id")).key(), exactText(QStringLiteral("description")),
                               exactText(QStringLiteral("applied_at"))}});
        t.commit();
    }

    QSet<QString> applied;
    {
        Query q(db, QStringLiteral("select id from schema_version"));
        q.exec();
        while (q.next()) applied.insert(q.text(QStringLiteral("id")));
    }
    QSet<QString> known;
    for (const Migration &m : migrations) known.insert(m.id);
    for (const QString &id : applied)
        if (!known.contains(id))
            throw DbError(DbError::Kind::Refused, QStringLiteral("schema_version holds %1").arg(id),
                          QStringLiteral("数据库由较新版本的程序建立，本程序不能使用它，请先升级程序。"));

    QList<const Migration *> pending;
    for (const Migration &m : migrations)
        if (!applied.contains(m.id)) pending << &m;
    if (pending.isEmpty()) return;

    if (existed && !applied.isEmpty() && !backupDir.isEmpty() && db.engine() == Engine::SQLite) {
        const QString file = db.params().sqliteFile;
        QDir().mkpath(backupDir);
        const QString target = QDir(backupDir).filePath(
            QStringLiteral("%1-%2.db").arg(QFileInfo(file).completeBaseName(),
                                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        if (!QFile::exists(target) && !QFile::copy(file, target))
            throw DbError(QStringLiteral("升级数据库前备份失败：%1").arg(target));
    }

    for (const Migration *m : pending) {
        Transaction t(db);
        m->apply(db);
        Query(db, QStringLiteral("insert into schema_version(id, description, applied_at) values(:id, :d, :at)"))
            .bind(QStringLiteral("id"), m->id)
            .bind(QStringLiteral("d"), m->description)
            .bind(QStringLiteral("at"), Query::dateTimeText(QDateTime::currentDateTime()))
            .exec();
        t.commit();
    }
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
