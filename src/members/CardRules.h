#pragma once

#include "core/db/Rows.h"
#include "members/MemberTypes.h"

#include <QString>
#include <optional>

namespace db {
class Database;
class Query;
class Transaction;
}

// What every card screen asks of a card before it acts on it.
namespace CardRules {
// The card row by its exact number.
std::optional<Row> card(db::Database &db, const QString &number);
// card() in two steps, so that other reads go out with its look-up (db::Pipeline).
db::Query askCard(db::Database &db, const QString &number);
// The same inside a write's transaction, held against other workstations until it ends.
std::optional<Row> heldCard(db::Database &db, const db::Transaction &t, const QString &number);
// heldCard() in two steps, so that other reads go out with its look-up
// (db::Pipeline): the look-up sent, then the card taken from it.
db::Query askHeldCard(db::Database &db, const db::Transaction &t, const QString &number);
std::optional<Row> cardOf(db::Query &lookUp);

// What a screen showed of a card when it looked it up. A write takes the
// card's type, holder and rules from the stored row, and only while that row
// is still the card the screen showed.
struct Shown {
    QString number;       // the looked-up card; empty when the box was typed over since
    QString type;         // the type shown, when the screen shows one
    QString discount;     // the discount shown, when the screen shows one
};
// The stored card when it is the one shown: same number as the box, and the
// type and discount the screen showed, where it showed them.
bool isShown(const Row &card, const Shown &shown);
// The refusal of a write by a screen that showed the card otherwise: what
// changed (the number, the type or the discount) and to look the card up
// again; empty when the card is the one shown.
QString notShownMessage(const Row &card, const Shown &shown);
// The refusal of a write whose card is no longer the one looked up.
QString changedMessage();
// MemberTypeNeedsPassword of a member type.
bool typeNeedsPassword(db::Database &db, const QString &memberType);
bool typeNeedsPassword(const std::optional<MemberType> &type);
// The password is asked when the card's flag is "是" and its type needs one.
bool asksPassword(db::Database &db, const Row &card);
// A card password is stored and compared as its text without blanks at its
// edges: a password box keeps what was typed, blanks included.
QString passwordHash(const QString &typed);
bool passwordMatches(const QString &storedHash, const QString &typed);
bool passwordMatches(const Row &card, const QString &typed);
// The card is reported lost (gsb flag "Y").
bool isLost(db::Database &db, const QString &number);
// The same inside a write's transaction, the flag row held until it ends.
bool isLost(db::Database &db, const db::Transaction &t, const QString &number);
// The fixed run of fours that some password boxes take for "no password".
bool isFourRun(const QString &box, int length);
}
