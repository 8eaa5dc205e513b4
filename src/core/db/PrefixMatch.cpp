/*
 * Builds a prefix search as SQL text and, separately, the values for its placeholders. condition()
 * and bind() must stay in step: both do nothing for empty typed text and both branch on folded_,
 * so the names written by one are the names filled by the other.
 */
#include "core/db/PrefixMatch.h"

#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"

namespace db {

QString foldedText(const Dialect &d, const QString &column)
{
    // Under the C collation lower() folds ASCII only, and is immutable.
    if (d.engine() == Engine::PostgreSQL) return QStringLiteral("lower((%1)::text collate \"C\")").arg(column);
    return column;
}

QString foldedValue(const QString &typed)
{
    QString out = typed;
    // A (65) becomes a (97); É stays as it is, matching what lower() does under the C collation.
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return out;
}

PrefixMatch::PrefixMatch(const QString &column, const QString &typed, const QString &param)
    : column_(column), typed_(typed), param_(param)
{
    if (param_.isEmpty()) param_ = column.mid(column.lastIndexOf(u'.') + 1);
}

PrefixMatch PrefixMatch::folded(const Dialect &d, const QString &column, const QString &typed)
{
    // The name comes from the bare column: cut from the folded expression, b.name would give
    // name)::text and the rest, which is no placeholder.
    PrefixMatch m(foldedText(d, column), foldedValue(typed), column.mid(column.lastIndexOf(u'.') + 1));
    m.folded_ = true;
    return m;
}

QString PrefixMatch::condition() const
{
    if (isEmpty()) return QString();
    // Typed ab admits ab itself and abc, while ac sorts past the upper bound.
    if (folded_) return QStringLiteral("(%1 >= :%2_lo and %1 < :%2_hi)").arg(column_, param_);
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
    if (folded_) {
        // Byte order on both engines: the highest code point ends the range.
        q.bind(param_ + QStringLiteral("_hi"), typed_ + QString::fromUcs4(U"\U0010FFFF"));
        return;
    }
    q.bind(param_ + QStringLiteral("_hi"), typed_ + q.database().dialect().prefixRangeEnd());
    q.bind(param_, likePrefix(typed_));
}

}
