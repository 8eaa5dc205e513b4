/*
 * Reads and edits a tree stored as rows that name their parent, in whatever table a
 * CategoryTableDef describes. Table and column names are spliced into the SQL text, while ids and
 * captions go in as bound values. Walks down and up the tree run in code with one select per node.
 * Only the subtree delete opens a transaction here.
 */
#include "core/CategoryTable.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QSet>

CategoryTableDef CategoryTableDef::goods()
{
    return {QStringLiteral("jf_qybsp"), QStringLiteral("ID"), QStringLiteral("PID"), QStringLiteral("Caption2")};
}

namespace CategoryTable {

QList<CategoryRow> load(db::Database &db, const CategoryTableDef &def)
{
    // The aliases let the loop read the same three names whatever the columns are called in the
    // table.
    db::Query q(db, QStringLiteral("select %1 as id, %2 as pid, %3 as caption from %4 order by %1")
                        .arg(def.idColumn, def.parentColumn, def.captionColumn, def.table));
    q.exec();
    QList<CategoryRow> rows;
    while (q.next()) rows << CategoryRow{int(q.integer(QStringLiteral("id"))), int(q.integer(QStringLiteral("pid"))),
                                         q.text(QStringLiteral("caption"))};
    return rows;
}

int maxId(db::Database &db, const CategoryTableDef &def)
{
    db::Query q(db, QStringLiteral("select max(%1) from %2").arg(def.idColumn, def.table));
    return int(db::scalarInt(q.exec()));
}

void insert(db::Database &db, const CategoryTableDef &def, int id, int parent, const QString &caption)
{
    // The caption placeholder stands twice, so a single value fills both the caption column and
    // kmm.
    db::Query(db, QStringLiteral("insert into %1 (%2, %3, %4, kmh, kmm) values (:id, :pid, :caption, :kmh, :caption)")
                      .arg(def.table, def.idColumn, def.parentColumn, def.captionColumn))
        .bind(QStringLiteral("id"), id)
        .bind(QStringLiteral("pid"), parent)
        .bind(QStringLiteral("caption"), caption)
        .bind(QStringLiteral("kmh"), QString::number(id))
        .exec();
}

void rename(db::Database &db, const CategoryTableDef &def, int id, const QString &caption)
{
    db::Query(db, QStringLiteral("update %1 set %2 = :caption where %3 = :id").arg(def.table, def.captionColumn, def.idColumn))
        .bind(QStringLiteral("caption"), caption)
        .bind(QStringLiteral("id"), id)
        .exec();
}

namespace {

// Works depth first, children before their parent. With 2 and 3 under 1, and 4 under 2, the rows
// go in the order 4, 2, 3, 1.
void deleteBelow(db::Database &db, const CategoryTableDef &def, int id, QSet<int> &seen)
{
    // A damaged table may loop; each node goes once.
    if (seen.contains(id)) return;
    // Marked before the children are read: if 5 and 6 name each other as parent, the second visit
    // to 5 returns at once.
    seen.insert(id);
    // The ids are collected and the select ends with its block, so none stays open on the table
    // while the recursion deletes from it.
    QList<int> children;
    {
        db::Query q(db, QStringLiteral("select %1 as id from %2 where %3 = :pid order by %1")
                            .arg(def.idColumn, def.table, def.parentColumn));
        q.bind(QStringLiteral("pid"), id).exec();
        while (q.next()) children << int(q.integer(QStringLiteral("id")));
    }
    for (int child : children) deleteBelow(db, def, child, seen);
    db::Query(db, QStringLiteral("delete from %1 where %2 = :id").arg(def.table, def.idColumn))
        .bind(QStringLiteral("id"), id)
        .exec();
}

}

void deleteSubtree(db::Database &db, const CategoryTableDef &def, int id)
{
    // An exception from a select or delete skips the commit. Id 0 has no row of its own, but
    // passing it deletes all that hangs from the root.
    db::Transaction t(db);
    QSet<int> seen;
    deleteBelow(db, def, id, seen);
    t.commit();
}

QList<int> ancestors(db::Database &db, const CategoryTableDef &def, int id, int count)
{
    // With 7 under 3 and 3 under the root, a count of 3 gives 3, 0, 0. The count also bounds the
    // walk when the parents form a loop.
    QList<int> result;
    int current = id;
    for (int i = 0; i < count; ++i) {
        int parent = 0;
        if (current != 0) {
            db::Query q(db, QStringLiteral("select %1 as pid from %2 where %3 = :id").arg(def.parentColumn, def.table, def.idColumn));
            q.bind(QStringLiteral("id"), current).exec();
            if (q.next()) parent = int(q.integer(QStringLiteral("pid")));
        }
        result << parent;
        current = parent;
    }
    return result;
}

}
