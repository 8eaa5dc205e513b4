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

// Rows the first try of a page walks in the list's order. When the typed
// text matches many rows, a page is found among them at once; otherwise the
// rows each column's index finds are sorted, which costs what matches and not
// where in the order it lies (a phone prefix can match only the last cards).
constexpr int kWalk = 500;

// Rows of `table` where any of `columns` begins with the typed text (every row
// for an empty box), a page at a time, in the order of `key`: the table's
// integer `iid`, or a unique case-insensitive text column, sorted folded.
Page anyBeginsWith(db::Database &db, const QString &table, const QStringList &columns, const QString &typed,
                   const QString &key)
{
    const db::Dialect &d = db.dialect();
    const bool byId = key == u"iid";
    const QString order = byId ? key : db::foldedText(d, key);
    // SQLite takes a `+` before a column as "no index for this term": the
    // sorted read must find its rows by the columns' indexes, not the key's.
    const QString plainOrder = db.engine() == db::Engine::SQLite ? u'+' + order : order;
    QList<db::PrefixMatch> matches;
    QStringList conditions;
    for (const QString &c : columns) {
        matches << db::PrefixMatch::folded(d, c, typed);
        conditions << matches.last().condition();
    }
    const QString where = u'(' + conditions.join(QStringLiteral(" or ")) + u')';
    const QString limit = QStringLiteral(" limit %1").arg(PageRows);
    db::Database *dp = &db;
    const auto read = [dp, table, order, plainOrder, where, limit, matches, byId](const QString &after) {
        const bool first = after.isNull();
        const auto run = [&](const QString &sql) {
            Query q(*dp, sql);
            for (const db::PrefixMatch &m : matches) m.bind(q);
            // A record's key is a number: bound as text, SQLite's bare `+iid`
            // would compare it as text.
            if (!first && byId) q.bind(QStringLiteral("after"), after.toLongLong());
            else if (!first) q.bind(QStringLiteral("after"), after);
            q.exec();
            return fetchRows(q);
        };
        const QString from = first ? QString() : QStringLiteral(" where ") + order + QStringLiteral(" > :after");
        if (matches.first().isEmpty())
            return run(QStringLiteral("select * from ") + table + from + QStringLiteral(" order by ") + order + limit);
        Rows rows = run(QStringLiteral("select * from (select * from %1%2 order by %3 limit %4) w where %5 order by %3")
                            .arg(table, from, order)
                            .arg(kWalk)
                            .arg(where)
                        + limit);
        if (rows.size() == PageRows) return rows;
        // Gathered whole before they are sorted: walking the key's index with
        // the condition as a filter is the very walk that just fell short.
        const QString after2 = first ? QString() : QStringLiteral(" and ") + plainOrder + QStringLiteral(" > :after");
        return run(QStringLiteral("with m as materialized (select iid, %1 as k from %2 where %3%4) select * from %2 where "
                                  "iid in (select iid from m order by k%5) order by %1")
                       .arg(order, table, where, after2, limit));
    };
    Page p(read(QString()));
    if (p.rows.size() == PageRows)
        p.more = [read, key, byId](const Row &last) {
            const QString v = last.value(key);
            return read(byId ? v : db::foldedValue(v));
        };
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
