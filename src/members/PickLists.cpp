#include "members/PickLists.h"

#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"

using db::Query;

namespace PickLists {

Rows Page::all() const
{
    Rows out = rows;
    for (Rows next = rows; more && next.size() == PageRows;) {
        next = more(next.last());
        out += next;
    }
    return out;
}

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

// Beyond this many rows matching one column, a page is found by walking the
// list's order and keeping the rows that match; below it, by each column's
// own index and a sort of what they found.
constexpr int kDense = 1000;

// Rows of `table` where any of `columns` begins with the typed text (every row
// for an empty box), in the order of `key` (unique), a page at a time.
Page anyBeginsWith(db::Database &db, const QString &table, const QStringList &columns, const QString &typed,
                   const QString &key)
{
    // SQLite takes a `+` before a column as "no index for this term": the
    // sparse page must not walk the key, the dense one must walk nothing else.
    // PostgreSQL chooses between the two by its statistics of the bound text,
    // so it needs neither the hint nor the counts that choose it.
    const bool lite = db.engine() == db::Engine::SQLite;
    bool dense = typed.isEmpty();
    for (const QString &c : columns) {
        if (dense || !lite) break;
        const db::PrefixMatch m(c, typed);
        Query n(db, QStringLiteral("select count(*) from (select 1 from %1 where %2 limit %3) m")
                        .arg(table, m.condition())
                        .arg(kDense));
        m.bind(n);
        n.exec();
        dense = db::scalarInt(n) >= kDense;
    }
    const QString plain = lite ? QStringLiteral("+") : QString();
    QList<db::PrefixMatch> matches;
    QStringList conditions;
    for (const QString &c : columns) {
        matches << db::PrefixMatch((dense ? plain : QString()) + c, typed, c);
        conditions << matches.last().condition();
    }
    const QString keyed = (dense ? QString() : plain) + key;
    QString where = typed.isEmpty() ? QString() : u'(' + conditions.join(QStringLiteral(" or ")) + u')';
    db::Database *d = &db;
    const auto read = [d, table, key, keyed, where, matches](const QString &after) {
        QString sql = QStringLiteral("select * from ") + table;
        QStringList terms;
        if (!where.isEmpty()) terms << where;
        if (!after.isNull()) terms << keyed + QStringLiteral(" > :after");
        if (!terms.isEmpty()) sql += QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
        Query q(*d, sql + QStringLiteral(" order by ") + keyed + QStringLiteral(" limit %1").arg(PageRows));
        for (const db::PrefixMatch &m : matches) m.bind(q);
        // A record's key is a number: bound as text, SQLite's bare `+iid` would
        // compare it as text.
        if (!after.isNull() && key == u"iid") q.bind(QStringLiteral("after"), after.toLongLong());
        else if (!after.isNull()) q.bind(QStringLiteral("after"), after);
        q.exec();
        return fetchRows(q);
    };
    Page p(read(QString()));
    if (p.rows.size() == PageRows)
        p.more = [read, key](const Row &last) { return read(last.value(key)); };
    return p;
}
}

Page membersByNumberOrName(db::Database &db, const QString &typed)
{
    return anyBeginsWith(db, QStringLiteral("fkb"), {QStringLiteral("khkh"), QStringLiteral("khmc")}, typed,
                         QStringLiteral("khkh"));
}

Page recordsByNumberOrName(db::Database &db, const QString &typed)
{
    return anyBeginsWith(db, QStringLiteral("y_dzblb"), {QStringLiteral("kh"), QStringLiteral("xm"), QStringLiteral("dzblbh")},
                         typed, QStringLiteral("iid"));
}

Rows phrasesContaining(db::Database &db, const QString &typed)
{
    return run(db, QStringLiteral("select * from y_nrb where ") + like("nr") + QStringLiteral(" order by bt, iid"),
               {QStringLiteral("nr")}, db::likeContains(typed));
}

Page membersByNumberOrPhone(db::Database &db, const QString &typed)
{
    return anyBeginsWith(db, QStringLiteral("fkb"), {QStringLiteral("khkh"), QStringLiteral("tell")}, typed,
                         QStringLiteral("khkh"));
}

Page membersByNumberNamePhoneOrRecord(db::Database &db, const QString &typed)
{
    return anyBeginsWith(db, QStringLiteral("fkb"),
                         {QStringLiteral("khkh"), QStringLiteral("khmc"), QStringLiteral("tell"), QStringLiteral("dzblbh")},
                         typed, QStringLiteral("khkh"));
}

Page recordsByCardPhoneOrNumber(db::Database &db, const QString &typed)
{
    return anyBeginsWith(db, QStringLiteral("y_dzblb"), {QStringLiteral("kh"), QStringLiteral("lxdh"), QStringLiteral("dzblbh")},
                         typed, QStringLiteral("iid"));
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
