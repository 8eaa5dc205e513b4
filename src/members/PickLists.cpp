#include "members/PickLists.h"

#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "members/PrefixMatch.h"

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
}

Rows membersByNumberOrName(db::Database &db, const QString &typed)
{
    return run(db, QStringLiteral("select * from fkb where ") + like("khkh") + QStringLiteral(" or ") + like("khmc")
                       + QStringLiteral(" order by khkh"),
               {QStringLiteral("khkh"), QStringLiteral("khmc")}, db::likePrefix(typed));
}

Rows recordsByNumberOrName(db::Database &db, const QString &typed)
{
    return run(db, QStringLiteral("select * from y_dzblb where ") + like("kh") + QStringLiteral(" or ") + like("xm")
                       + QStringLiteral(" or ") + like("dzblbh") + QStringLiteral(" order by iid"),
               {QStringLiteral("kh"), QStringLiteral("xm"), QStringLiteral("dzblbh")}, db::likePrefix(typed));
}

Rows phrasesContaining(db::Database &db, const QString &typed)
{
    return run(db, QStringLiteral("select * from y_nrb where ") + like("nr") + QStringLiteral(" order by bt, iid"),
               {QStringLiteral("nr")}, db::likeContains(typed));
}

Rows membersByNumberOrPhone(db::Database &db, const QString &typed)
{
    Query q(db, QStringLiteral("select * from fkb where ") + PrefixMatch::condition(QStringLiteral("khkh"))
                    + QStringLiteral(" or ") + PrefixMatch::condition(QStringLiteral("tell")) + QStringLiteral(" order by khkh"));
    PrefixMatch::bind(q, QStringLiteral("khkh"), typed);
    PrefixMatch::bind(q, QStringLiteral("tell"), typed);
    q.exec();
    return fetchRows(q);
}

Rows membersByNumberNamePhoneOrRecord(db::Database &db, const QString &typed)
{
    return run(db, QStringLiteral("select * from fkb where ") + like("khkh") + QStringLiteral(" or ") + like("khmc")
                       + QStringLiteral(" or ") + like("tell") + QStringLiteral(" or ") + like("dzblbh")
                       + QStringLiteral(" order by khkh"),
               {QStringLiteral("khkh"), QStringLiteral("khmc"), QStringLiteral("tell"), QStringLiteral("dzblbh")},
               db::likePrefix(typed));
}

Rows recordsByCardPhoneOrNumber(db::Database &db, const QString &typed)
{
    return run(db, QStringLiteral("select * from y_dzblb where ") + like("kh") + QStringLiteral(" or ") + like("lxdh")
                       + QStringLiteral(" or ") + like("dzblbh") + QStringLiteral(" order by iid"),
               {QStringLiteral("kh"), QStringLiteral("lxdh"), QStringLiteral("dzblbh")}, db::likePrefix(typed));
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
