/*
 * Builds SQL conditions that find typed text anywhere in one or several columns, and the SQLite
 * trigram index that narrows such a search. condition() writes the placeholders and bind() fills
 * them, so both must come from the same object. ContainsAnyMatch decides once, in its constructor,
 * whether the index is used, and both methods follow that decision. createTrigramTable() makes the
 * index under the name the constructor looks for.
 */
#include "core/db/ContainsMatch.h"

#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

namespace db {

ContainsMatch::ContainsMatch(const QString &column, const QString &typed, const QString &param)
    : column_(column), typed_(typed), param_(param)
{
    // "d.name" gives "name"; without a point lastIndexOf() is -1 and the whole column name is
    // taken.
    if (param_.isEmpty()) param_ = column.mid(column.lastIndexOf(u'.') + 1);
}

QString ContainsMatch::condition(const Database &db) const
{
    if (isEmpty()) return QString();
    // PostgreSQL's like is case-sensitive and does not take numbers; ilike and the cast to text
    // lift both limits.
    const QString operand = db.engine() == Engine::PostgreSQL ? QStringLiteral("(%1)::text ilike").arg(column_)
                                                              : column_ + QStringLiteral(" like");
    return operand + QStringLiteral(" :") + param_ + Dialect::likeEscape();
}

void ContainsMatch::bind(Query &q) const
{
    if (!isEmpty()) q.bind(param_, likeContains(typed_));
}

ContainsAnyMatch::ContainsAnyMatch(Database &db, const QString &table, const QString &key, const QStringList &columns,
                                   const QString &typed)
    : db_(db), table_(table), key_(key), typed_(typed)
{
    for (const QString &c : columns) matches_.append(ContainsMatch(c, typed));
    // Trigrams of shorter text do not exist: such text matches nothing there.
    if (db.engine() == Engine::SQLite && typed.toUcs4().size() >= 3) {
        Query q(db, QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = :t"));
        q.bind(QStringLiteral("t"), trigramTable(table));
        trigrams_ = scalarInt(q.exec()) > 0;
    }
}

QString ContainsAnyMatch::trigramTable(const QString &table)
{
    return table + QStringLiteral("_trgm");
}

QString ContainsAnyMatch::condition() const
{
    if (isEmpty()) return QString();
    QStringList any;
    for (const ContainsMatch &m : matches_) any << m.condition(db_);
    QString sql = u'(' + any.join(QStringLiteral(" or ")) + u')';
    if (trigrams_) {
        const QString t = trigramTable(table_);
        // The index only narrows the rows; the like conditions still decide. The placeholder bears
        // the index table's name, which bind() relies on.
        sql = QStringLiteral("(%1 in (select rowid from %2 where %2 match :%2) and %3)").arg(key_, t, sql);
    }
    return sql;
}

void ContainsAnyMatch::bind(Query &q) const
{
    if (isEmpty()) return;
    for (const ContainsMatch &m : matches_) m.bind(q);
    // One phrase: the text as typed, every character literal.
    if (trigrams_) q.bind(trigramTable(table_), u'"' + QString(typed_).replace(u'"', QStringLiteral("\"\"")) + u'"');
}

bool createTrigramTable(Database &db, const QString &table, const QString &key, const QStringList &columns)
{
    const QString t = ContainsAnyMatch::trigramTable(table);
    {
        // The savepoint confines a refused create, as where SQLite lacks fts5 or its trigram
        // tokenizer, so the caller's transaction can go on without the index.
        Savepoint sp(db);
        try {
            Query(db, QStringLiteral("create virtual table %1 using fts5(%2, content='%3', content_rowid='%4', "
                                     "tokenize='trigram')")
                          .arg(t, columns.join(QStringLiteral(", ")), table, key))
                .exec();
        } catch (const DbError &) {
            // False is returned only once the rollback has worked; otherwise the error goes on to
            // the caller.
            if (!sp.rollback()) throw;
            return false;
        }
        sp.release();
    }
    QStringList news, olds;
    for (const QString &c : columns) {
        news << QStringLiteral("new.") + c;
        olds << QStringLiteral("old.") + c;
    }
    const QString cols = columns.join(QStringLiteral(", "));
    const QString add = QStringLiteral("insert into %1(rowid, %2) values(new.%3, %4);").arg(t, cols, key, news.join(QStringLiteral(", ")));
    // With content kept in the searched table, fts5 cannot look up what it indexed: its 'delete'
    // command needs the old values exactly. An update therefore removes the old text before it
    // adds the new.
    const QString remove = QStringLiteral("insert into %1(%1, rowid, %2) values('delete', old.%3, %4);")
                               .arg(t, cols, key, olds.join(QStringLiteral(", ")));
    Query(db, QStringLiteral("create trigger %1_ai after insert on %2 begin %3 end").arg(t, table, add)).exec();
    Query(db, QStringLiteral("create trigger %1_ad after delete on %2 begin %3 end").arg(t, table, remove)).exec();
    // Only a change of the searched columns: marking rows must not rewrite the table.
    Query(db, QStringLiteral("create trigger %1_au after update of %2, %3 on %4 begin %5 %6 end")
                  .arg(t, key, cols, table, remove, add))
        .exec();
    // The triggers see only later changes; rows already in the table are indexed here.
    Query(db, QStringLiteral("insert into %1(%1) values('rebuild')").arg(t)).exec();
    return true;
}

}
