#include "core/db/PrefixMatch.h"

#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"

namespace db {

PrefixMatch::PrefixMatch(const QString &column, const QString &typed, const QString &param)
    : column_(column), typed_(typed), param_(param)
{
    if (param_.isEmpty()) param_ = column.mid(column.lastIndexOf(u'.') + 1);
}

QString PrefixMatch::condition() const
{
    if (isEmpty()) return QString();
    return QStringLiteral("(%1 >= :%2_lo and %1 < :%2_hi and %1 like :%2").arg(column_, param_) + Dialect::likeEscape()
           + u')';
}

QString PrefixMatch::andCondition() const
{
    return isEmpty() ? QString() : QStringLiteral(" and ") + condition();
}

void PrefixMatch::bind(Query &q) const
{
    if (isEmpty()) return;
    q.bind(param_ + QStringLiteral("_lo"), typed_);
    q.bind(param_ + QStringLiteral("_hi"), typed_ + q.database().dialect().prefixRangeEnd());
    q.bind(param_, likePrefix(typed_));
}

}
