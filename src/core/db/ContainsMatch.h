#pragma once

#include <QString>

namespace db {

class Database;
class Query;

// A search for values that contain typed text, any case, typed % and _ taken
// literally. On PostgreSQL it is an ilike on the plain text: a like on the
// case-insensitive text type cannot use a trigram index, an ilike can.
class ContainsMatch {
public:
    ContainsMatch(const QString &column, const QString &typed, const QString &param = QString());

    bool isEmpty() const { return typed_.isEmpty(); }
    // "col like :p escape '\'"; empty for an empty box.
    QString condition(const Database &db) const;
    void bind(Query &q) const;

private:
    QString column_, typed_, param_;
};

}
