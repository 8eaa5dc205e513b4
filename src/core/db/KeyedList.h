#pragma once

#include "core/db/Rows.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace db {

class Database;
class Query;

// A long list read a page at a time on its own order (keyset paging): each
// page is a bounded statement that starts after the last row of the one
// before and is read to its end, so the connection is free as soon as a page
// is read and the next action on it runs at its own cost.
class KeyedList {
public:
    struct Key {
        QString column;          // what the statement sorts by
        QString field;           // the result column that holds its value, lower case
        bool descending = false;
        bool nullable = false;   // may hold null, which the engines sort at different ends
        bool code = false;       // compared as Dialect::orderByCode
    };
    using Binder = std::function<void(Query &)>;

    // `parts` are selects ending in a where clause (conditions may be added),
    // all with the same columns; each is read in the list's order and the
    // parts are merged, so one part per day lets an index on (day, keys) give
    // the order without a sort. The keys end with a unique one. `bind` binds
    // the parts' values.
    KeyedList(Database &db, QStringList parts, QList<Key> keys, Binder bind = {});

    // The executed statement of at most `limit` rows (every one when negative)
    // that follow `last` in the list, from the first when `last` is empty.
    std::unique_ptr<Query> after(const Row &last, int limit) const;
    // Every row after `last`, read by one statement run to its end.
    Rows rest(const Row &last = Row()) const;

    Database &database() const { return *db_; }
    const QList<Key> &keys() const { return keys_; }

    // One select per day of the range, each with `column = 'day'` added, or
    // the select alone for a range of more than MergedDays: merging many days
    // costs more to plan than a sort of them.
    static constexpr int MergedDays = 62;
    static QStringList byDay(const QString &select, const QString &column, const QDate &from, const QDate &to);

private:
    QString afterCondition(const Row &last, QList<QPair<QString, QString>> &values) const;
    QString orderBy(bool byField) const;

    Database *db_;
    QStringList parts_;
    QList<Key> keys_;
    Binder bind_;
};

}
