#include "members/PickLists.h"

#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"

using db::Query;

namespace PickLists {

namespace {
const QString E = db::Dialect::likeEscape();

Rows run(db::Database &db, const QString &sql, const QStringList &params, const QString &pattern,
         const QString &category = QString())
{
    Query q(db, sql);
    for (const QString &p : params) q.bind(p, pattern);
    if (!category.isNull()) q.bind(QStringLiteral("bt"), category);
    q.exec();
    return fetchRows(q);
}

QString like(const QString &col) { return col + QStringLiteral(" like :") + col + E; }

// Records in the order they were made. As an expression: ordered by the bare
// key, SQLite prefers reading the whole table in key order (no sort) to the
// few index searches the typed text needs.
const QString kRecordOrder = QStringLiteral("iid + 0");

// Rows of `table` where any of `columns` begins with the typed text, each
// through its own index; every row for an empty box.
Rows anyBeginsWith(db::Database &db, const QString &table, const QStringList &columns, const QString &typed,
                   const QString &order)
{
    QList<db::PrefixMatch> matches;
    QStringList conditions;
    for (const QString &c : columns) {
        matches << db::PrefixMatch(c, typed);
        conditions << matches.last().condition();
    }
    QString sql = QStringLiteral("select * from ") + table;
    if (!typed.isEmpty()) sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" or "));
    Query q(db, sql + QStringLiteral(" order by ") + order);
    for (const db::PrefixMatch &m : matches) m.bind(q);
    q.exec();
    return fetchRows(q);
}
}

Rows membersByNumberOrName(db::Database &db, const QString &typed)
{
    return anyBeginsWith(db, QStringLiteral("fkb"), {QStringLiteral("khkh"), QStringLiteral("khmc")}, typed,
                         QStringLiteral("khkh"));
}

Rows recordsByNumberOrName(db::Database &db, const QString &typed)
{
    return anyBeginsWith(db, QStringLiteral("y_dzblb"), {QStringLiteral("kh"), QStringLiteral("xm"), QStringLiteral("dzblbh")},
                         typed, kRecordOrder);
}

Rows phrasesContaining(db::Database &db, const QString &typed)
{
    return run(db, QStringLiteral("select * from y_nrb where ") + like("nr") + QStringLiteral(" order by bt, iid"),
               {QStringLiteral("nr")}, db::likeContains(typed));
}

Rows membersByNumberOrPhone(db::Database &db, const QString &typed)
{
    return anyBeginsWith(db, QStringLiteral("fkb"), {QStringLiteral("khkh"), QStringLiteral("tell")}, typed,
                         QStringLiteral("khkh"));
}

Rows membersByNumberNamePhoneOrRecord(db::Database &db, const QString &typed)
{
    return anyBeginsWith(db, QStringLiteral("fkb"),
                         {QStringLiteral("khkh"), QStringLiteral("khmc"), QStringLiteral("tell"), QStringLiteral("dzblbh")},
                         typed, QStringLiteral("khkh"));
}

Rows recordsByCardPhoneOrNumber(db::Database &db, const QString &typed)
{
    return anyBeginsWith(db, QStringLiteral("y_dzblb"), {QStringLiteral("kh"), QStringLiteral("lxdh"), QStringLiteral("dzblbh")},
                         typed, kRecordOrder);
}

Rows phrasesOfCategory(db::Database &db, const QString &typed, const QString &category)
{
    return run(db, QStringLiteral("select * from y_nrb where ") + like("nr") + QStringLiteral(" and bt = :bt order by iid"),
               {QStringLiteral("nr")}, db::likeContains(typed), category);
}

QStringList phraseList(db::Database &db, const QString &category)
{
    Query q(db, QStringLiteral("select nr from y_nrb where bt = :bt order by iid"));
    q.bind(QStringLiteral("bt"), category).exec();
    QStringList out;
    while (q.next()) out << q.text(QStringLiteral("nr"));
    return out;
}

}
