#pragma once

#include "core/db/Rows.h"

#include <QString>
#include <optional>

namespace db { class Database; }

// What every card screen asks of a card before it acts on it.
namespace CardRules {
// The card row by its exact number.
std::optional<Row> card(db::Database &db, const QString &number);
// MemberTypeNeedsPassword of a member type.
bool typeNeedsPassword(db::Database &db, const QString &memberType);
// The password is asked when the card's flag is "是" and its type needs one.
bool asksPassword(db::Database &db, const Row &card);
// A card password is stored and compared as its text without blanks at its
// edges: a password box keeps what was typed, blanks included.
QString passwordHash(const QString &typed);
bool passwordMatches(const QString &storedHash, const QString &typed);
bool passwordMatches(const Row &card, const QString &typed);
// The card is reported lost (gsb flag "Y").
bool isLost(db::Database &db, const QString &number);
// The fixed run of fours that some password boxes take for "no password".
bool isFourRun(const QString &box, int length);
}
