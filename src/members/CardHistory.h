#pragma once

#include "core/db/Rows.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace db {
class Database;
class Query;
class Transaction;
}

// A card in history is the card that was charged, not whatever holds its
// number now: a number can be returned and issued again, and a lost card can
// be moved to a new number. History rows (charges, redemptions, records,
// pictures, photos) keep the number they were written under and record the
// card's own key beside it: its `fkb` row's iid, which a reissue keeps and a
// return ends with the row.
namespace CardHistory {

// The column of that key on every history row.
QString keyColumn();

// The card a history row, or a box, names.
struct Holder {
    QString number;
    // None: told by the number alone. So are rows without a card (a walk-in,
    // a record of a patient without one) and rows older than the keys whose
    // card could not be told.
    std::optional<qint64> key;
};

// The card that holds the number now. The walk-in card is no member's card:
// it is told by its number alone.
Holder ofNumber(db::Database &db, const QString &number);
// The card a row read from a history table records.
Holder ofRow(const QVariantMap &row, const QString &numberColumn);
Holder ofRow(const db::Query &q, const QString &numberColumn);
// A card row as read from `fkb`; by a query, one that reads its khkh, iid and klx.
Holder ofCard(const Row &card);
Holder ofCard(const db::Query &card);
// What a box naming a card means: the holder the screen took it from while
// the box still shows that number, else the card holding the typed number now.
Holder forBox(db::Database &db, const QString &box, const Holder &taken);

// A write by a screen that looked a card up acts on that card alone: the
// card under its number now, read in the write's transaction, must be the one
// the look-up found (ofCard of what it read; no key when it found none or the
// walk-in card), told by key, for a number may have passed to another card
// since. Empty when it is; the refusal otherwise.
QString movedRefusal(const std::optional<Row> &now, const Holder &lookedUp);
QString movedMessage();

// Binds the key to record on a new history row (null when none).
void bindKey(db::Query &q, const QString &param, const Holder &h);

// The rows of a history table that belong to a holder, as a condition on
// its number column and its key column: with a key, the card's rows under
// each number it had; without one, the rows under the number whose card is
// no longer stored (a returned number's history) or was never known.
struct Condition {
    QString sql;
    QStringList numbers;
    std::optional<qint64> key;
    void bind(db::Query &q) const;
};
Condition rowsOf(db::Database &db, const Holder &holder, const QString &numberColumn);

// The card a history row charged, held in `t` for a reversal: found by its
// key under whatever number a reissue gave it since. When that card was
// returned (its refund was settled by the return) there is none, and the
// refusal says so.
struct Charged {
    std::optional<Row> card;
    QString refusal;
};
Charged heldCharged(db::Database &db, const db::Transaction &t, const Holder &charged);

// Fills the key of a history table's existing rows, as far as the stored
// data tells: a row written under a number before its card moved on belongs
// to that card wherever it went; a row written since the issue of the card
// holding its number now belongs to that card; any other row keeps none,
// rather than a wrong one: one of a day on which its number passed from one
// card to another, or written before another card left the number. `when` is
// the column of the row's time; `onDay` when it is known to the day only;
// none when the rows carry no time: a row then belongs to the one card that
// ever held its number, and gets none when several did. `typed`: the rows
// carry the member type `klx`, and a walk-in's rows, told by number alone,
// get none.
struct HistoryTable {
    QString table;
    QString numberColumn;
    QString when;
    bool onDay = false;
    bool typed = false;
    // A condition on the table's own columns: only the rows a card's own
    // writes select by its key need one.
    QString only;
};
void recordKeys(db::Database &db, const HistoryTable &t);

// The reissues whose card is still stored: the number each moved a card
// from, the card's issue time as stored at the move, and the card's key,
// wherever later moves took it.
struct Reissue {
    QString from;
    QDateTime issued;
    qint64 key = 0;
};
QList<Reissue> reissuedCards(db::Database &db);

// Makes the database give a row of `table` written without a key the key of
// the card holding its number when it is written: a workstation of an
// earlier version, still running after an upgrade, writes none. So it works
// on, and what it writes is shown, rather than being stopped mid-day.
void keyRowsOnInsert(db::Database &db, const QString &table, const QString &numberColumn);

}
