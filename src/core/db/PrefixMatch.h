#pragma once

#include <QString>

namespace db {

class Query;

// A search for values that begin with typed text, in a form both engines walk
// an index for. The like keeps the meaning (case-insensitive as the column
// compares, typed % and _ taken literally); the range beside it is what lets
// the engine seek, which a like on PostgreSQL's case-insensitive text cannot.
// The bounds are bound values, so PostgreSQL types them as the column and
// compares them with the column's collation and index.
//
// An empty box matches everything: it gives no condition at all rather than a
// condition that reads the whole index.
class PrefixMatch {
public:
    // `param` names the bound values (":p_lo", ":p_hi", ":p"); by default the
    // column with any table alias left off.
    PrefixMatch(const QString &column, const QString &typed, const QString &param = QString());

    bool isEmpty() const { return typed_.isEmpty(); }
    // "(col >= :p_lo and col < :p_hi and col like :p escape '\')"; empty for an empty box.
    QString condition() const;
    // " and " + condition(), or nothing for an empty box.
    QString andCondition() const;
    void bind(Query &q) const;

private:
    QString column_, typed_, param_;
};

}
