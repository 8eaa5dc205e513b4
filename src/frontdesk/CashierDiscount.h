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

enum class AmountCheck { Missing, Malformed, PastTheFen, Ok };
// Empty or "0" is missing; anything that is not a money value is malformed;
// an amount off is money given at the till, to the fen.
AmountCheck checkAmount(const QString &typed);

// Stores the amount as typed in the settings when it is within the limit;
// returns whether it was.
bool authorise(const QString &typed, Money limit);

}
