/*
 * Collects changed columns as pairs of a name and a function that binds the value, so values of
 * different types share one list until update() writes them in a single statement.
 */
#include "core/db/ChangedColumns.h"

#include "core/db/Query.h"

namespace db {

QStringList ChangedColumns::columns() const
{
    QStringList out;
    for (const auto &b : binds_) out << b.first;
    return out;
}

int ChangedColumns::update(Database &db, const QString &table, const QString &keyColumn, qint64 key) const
{
    // Without this an empty set list would make invalid SQL.
    if (binds_.isEmpty()) return 0;
    QStringList sets;
    // Placeholders are numbered by position: columns a and b give "a=:c0,b=:c1". The binding loop
    // below must count the same way.
    for (int i = 0; i < binds_.size(); ++i) sets << binds_[i].first + QStringLiteral("=:c%1").arg(i);
    // Table and column names come from the program, never from typed text.
    Query q(db, QStringLiteral("update %1 set %2 where %3=:key").arg(table, sets.join(u','), keyColumn));
    for (int i = 0; i < binds_.size(); ++i) binds_[i].second(q, QStringLiteral("c%1").arg(i));
    q.bind(QStringLiteral("key"), key).exec();
    return q.rowsAffected();
}

void ChangedColumns::add(const QString &column, const QString &v)
{
    // The value is captured by copy, so the edited row need not live until update() runs.
    binds_.append({column, [v](Query &q, const QString &n) { q.bind(n, v); }});
}

void ChangedColumns::add(const QString &column, int v)
{
    binds_.append({column, [v](Query &q, const QString &n) { q.bind(n, v); }});
}

void ChangedColumns::add(const QString &column, qint64 v)
{
    binds_.append({column, [v](Query &q, const QString &n) { q.bind(n, v); }});
}

void ChangedColumns::add(const QString &column, double v)
{
    binds_.append({column, [v](Query &q, const QString &n) { q.bind(n, v); }});
}

void ChangedColumns::add(const QString &column, bool v)
{
    binds_.append({column, [v](Query &q, const QString &n) { q.bind(n, v); }});
}

void ChangedColumns::add(const QString &column, Money v)
{
    binds_.append({column, [v](Query &q, const QString &n) { q.bind(n, v); }});
}

void ChangedColumns::addNull(const QString &column)
{
    // An optional that was emptied by the edit comes here, so clearing a field writes NULL instead
    // of leaving the old value.
    binds_.append({column, [](Query &q, const QString &n) { q.bindNull(n); }});
}

}
