#pragma once

#include "core/Money.h"
#include "core/db/Rows.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace db {

class Database;
class Query;

// A long list read a page at a time on its own order (keyset paging): each
// page is a bounded statement that starts after the last row of the one
// before and is read to its end, so the connection is free as soon as a page
// is read and the next action on it runs at its own cost.
// A list whose order another workstation may change while it is shown (a
// balance) reads that order once, when it is made: the integer `iid` of each
// row in order, its pages then read by them, so no row shows twice or goes
// missing however the keys change.
class KeyedList {
public:
    struct Key {
        QString column;          // what the statement sorts by
        QString field;           // the result column that holds its value, lower case
        bool descending = false;
        bool nullable = false;   // may hold null, sorted as the smallest value (Dialect::orderTerm)
        bool code = false;       // compared as Dialect::orderByCode
        bool changes = false;    // other workstations change it: the order is read once
        bool amount = false;     // a Money column (four decimals)
    };
    using Binder = std::function<void(Query &)>;

    // `parts` are selects ending in a where clause (conditions may be added),
    // all with the same columns; each is read in the list's order and the
    // parts are merged, so one part per day lets an index on (day, keys) give
    // the order without a sort. The keys end with a unique one. `bind` binds
    // the parts' values. `sums` are amount columns of the parts summed over
    // the list when it is made: with its order when that is read once.
    KeyedList(Database &db, QStringList parts, QList<Key> keys, Binder bind = {}, QStringList sums = {});

    // The executed statement of at most `limit` rows (every one when negative)
    // that follow `last` in the list, from the first when `last` is empty.
    std::unique_ptr<Query> after(const Row &last, int limit) const;
    // Every row after `last`, read by one statement run to its end.
    Rows rest(const Row &last = Row()) const;

    // A list whose order was read once: how many rows it had then (-1 for
    // another list), and the executed statement of the rows from `place` in
    // that order, at most `limit` (every one when negative). A row deleted
    // since, or no longer in the list, is left out of its page.
    qsizetype size() const;
    std::unique_ptr<Query> at(qsizetype place, int limit) const;
    // The same list's rows from `place` to its end, appended to `into` as they
    // come (`into` is made with the list's columns when null); the row of
    // `into` that holds each place from `place` on is returned, -1 for one
    // gone since. One plain read of the list's rows, put in order here: the
    // engine neither looks each id up nor sorts them all.
    std::vector<int> readFrom(qsizetype place, std::shared_ptr<RowTable> &into) const;

    Database &database() const { return *db_; }
    const QList<Key> &keys() const { return keys_; }
    // The totals of `sums`, in their order.
    const QList<Money> &sums() const { return totals_; }

    // One select per day of the range, each with `column = 'day'` added, or
    // the select alone for a range of more than MergedDays: merging many days
    // costs more to plan than a sort of them.
    static constexpr int MergedDays = 62;
    static QStringList byDay(const QString &select, const QString &column, const QDate &from, const QDate &to);

private:
    QString afterCondition(const Row &last, QList<QPair<QString, QString>> &values) const;
    // In a list whose order was read once: the place of the row after `last`.
    qsizetype placeAfter(const Row &last) const;
    QString orderBy(bool byField) const;
    // Every part, merged when there are several.
    QString allParts() const;
    void readOrder(const QStringList &sums);
    // Reads `sums` into totals_; with `first`, columns of the same select read
    // before them, whose values are returned.
    QVariantList readSums(const QStringList &sums, const QStringList &first = {});
    // The order read once sorted here; empty where the engine sorts it.
    std::optional<QList<qint64>> sortedHere(const QStringList &sums);

    Database *db_;
    QStringList parts_;
    QList<Key> keys_;
    Binder bind_;
    QList<Money> totals_;
    std::shared_ptr<const QList<qint64>> order_; // the ids, when the order was read once
};

}
