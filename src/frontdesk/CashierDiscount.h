#pragma once

#include "core/Money.h"

#include <QString>
#include <optional>

namespace db { class Database; }

// An operator with a discount limit authorises a discount amount at the
// front cashier.
namespace CashierDiscount {

// The limit of the operator whose code and password were typed; nothing
// when they do not match. A missing limit is 0.
std::optional<Money> limitOf(db::Database &db, const QString &code, const QString &password);

// The refusal of the typed amount, naming the box; empty when it reads.
// Empty or "0" is missing; an amount off is money given at the till: an
// amount to the fen, not below zero (TypedNumber::Kind::Amount).
QString amountRefusal(const QString &typed);

// Stores the amount as typed in the settings when it reads and is within the
// limit; returns whether it was.
bool authorise(const QString &typed, Money limit);

}
