#pragma once

#include "core/Money.h"
#include "members/CardHistory.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace db {
class Database;
class KeyedList;
}

// What was charged to a patient (xhpzh lines), read by the record screens.
namespace VisitHistory {

struct Lines {
    QList<QVariantMap> rows;
    Money gross; // sum of xhje
    Money net;   // sum of yhhje
};

// Lines charged to the record number (a patient without a card) or to the
// card, optionally within days (texts of date boxes, empty: no bound), in
// charge order. Throws RecordError for a date text that is not a date.
Lines visits(db::Database &db, const QString &recordNumber, const CardHistory::Holder &card, const QString &from = {},
             const QString &to = {});
// The same for the card that holds a typed number now.
Lines visits(db::Database &db, const QString &recordNumber, const QString &card, const QString &from = {},
             const QString &to = {});

// One card's lines (every card's when its number is empty) over a range of
// days, by charge time. Throws RecordError "日期不能为空！" or for a text that
// is not a date.
QList<QVariantMap> history(db::Database &db, const CardHistory::Holder &card, const QString &from, const QString &to);
QList<QVariantMap> history(db::Database &db, const QString &card, const QString &from, const QString &to);
// The same as a list for a grid that reads a page at a time.
std::shared_ptr<const db::KeyedList> openHistory(db::Database &db, const CardHistory::Holder &card, const QString &from,
                                                 const QString &to);

} // namespace VisitHistory
