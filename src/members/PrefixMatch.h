#pragma once

#include <QString>

namespace db { class Query; }

// A prefix search on an indexed card-number or phone column. The like keeps
// the meaning (case-insensitive, typed % and _ taken literally); the range
// beside it lets both engines walk the column's index, which a like on a
// case-insensitive PostgreSQL column cannot do.
namespace PrefixMatch {
// "(col >= :col_lo and col < :col_hi and col like :col escape '\')"
QString condition(const QString &column);
void bind(db::Query &q, const QString &column, const QString &typed);
}
