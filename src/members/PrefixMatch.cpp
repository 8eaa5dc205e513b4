#include "members/PrefixMatch.h"

#include "core/db/Dialect.h"
#include "core/db/Query.h"

namespace PrefixMatch {

QString condition(const QString &c)
{
    return QStringLiteral("(%1 >= :%1_lo and %1 < :%1_hi and %1 like :%1").arg(c) + db::Dialect::likeEscape()
        + QStringLiteral(")");
}

void bind(db::Query &q, const QString &c, const QString &typed)
{
    // U+FFFF sorts after every character in the Unicode collation and after
    // every other character of the plane in a binary one: the top of the range.
    q.bind(c + QStringLiteral("_lo"), typed);
    q.bind(c + QStringLiteral("_hi"), typed + QChar(0xFFFF));
    q.bind(c, db::likePrefix(typed));
}

}
