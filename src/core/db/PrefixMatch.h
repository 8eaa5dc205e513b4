#pragma once

#include <QString>

namespace db {

class Dialect;
class Query;

// A case-insensitive text column as a long list searches it by prefix and
// sorts it: ASCII letters folded, then byte order (SQLite's nocase). On
// PostgreSQL an expression an index holds, so that neither the range nor the
// sort lower-cases both sides at every comparison. It is compared with
// foldedValue() of the typed text.
QString foldedText(const Dialect &d, const QString &column);
QString foldedValue(const QString &typed);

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
    // The same search on the column's folded form (Dialect::foldedText), for a
    // list sorted and paged by folded text: a range alone, which an index of
    // the folded form serves on both engines.
    static PrefixMatch folded(const Dialect &d, const QString &column, const QString &typed);

    bool isEmpty() const { return typed_.isEmpty(); }
    // "(col >= :p_lo and col < :p_hi and col like :p escape '\')"; empty for an empty box.
    QString condition() const;
    // " and " + condition(), or nothing for an empty box.
    QString andCondition() const;
    void bind(Query &q) const;

private:
    QString column_, typed_, param_;
    bool folded_ = false;
};

}
