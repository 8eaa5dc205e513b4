#include "core/db/ContainsMatch.h"

#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"

namespace db {

ContainsMatch::ContainsMatch(const QString &column, const QString &typed, const QString &param)
    : column_(column), typed_(typed), param_(param)
{
    if (param_.isEmpty()) param_ = column.mid(column.lastIndexOf(u'.') + 1);
}

QString ContainsMatch::condition(const Database &db) const
{
    if (isEmpty()) return QString();
    const QString operand = db.engine() == Engine::PostgreSQL ? QStringLiteral("(%1)::text ilike").arg(column_)
                                                              : column_ + QStringLiteral(" like");
    return operand + QStringLiteral(" :") + param_ + Dialect::likeEscape();
}

void ContainsMatch::bind(Query &q) const
{
    if (!isEmpty()) q.bind(param_, likeContains(typed_));
}

}
