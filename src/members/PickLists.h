#pragma once

#include "core/db/Rows.h"

#include <QString>

namespace db { class Database; }

// The searches behind the member, medical-record and stock-phrase pick lists.
// Each takes the typed text as it stands; patterns are built and escaped here.
namespace PickLists {
// The dialogs' own "查询".
Rows membersByNumberOrName(db::Database &db, const QString &typed);
Rows recordsByNumberOrName(db::Database &db, const QString &typed);
Rows phrasesContaining(db::Database &db, const QString &typed);

// Callers' first searches.
Rows membersByNumberOrPhone(db::Database &db, const QString &typed);
Rows membersByNumberNamePhoneOrRecord(db::Database &db, const QString &typed);
Rows recordsByCardPhoneOrNumber(db::Database &db, const QString &typed);
Rows phrasesOfCategory(db::Database &db, const QString &typed, const QString &category);

// The words of one category for a drop-down list, in stored order.
QStringList phraseList(db::Database &db, const QString &category);
}
