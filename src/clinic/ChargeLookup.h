#pragma once

#include "core/db/Rows.h"
#include "members/PickLists.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

namespace db {
class Database;
class Query;
}

// The searches of the charging screen's customer and technician look-ups.
// Typed text is matched as a prefix; patterns are built and escaped here.
namespace ChargeLookup {

// Open appointments of a card on `day`, as Appointments::offeredOn.
qint64 openAppointmentsOn(db::Database &server, const QString &card, const QDate &day);
// Every open appointment whose card or phone begins with `typed`, as
// Appointments::offered: `khkh` is the number to charge.
PickLists::Page openAppointments(db::Database &server, const QString &typed);
PickLists::Page cardsByNumberOrPhone(db::Database &server, const QString &typed);
std::optional<Row> cardByNumber(db::Database &server, const QString &card);
// The card by its own key, under whatever number it holds now.
std::optional<Row> cardByKey(db::Database &server, qint64 key);
PickLists::Page recordsByCardPhoneOrNumber(db::Database &server, const QString &typed);
// Technicians whose number or name begins with `typed`.
Rows technicians(db::Database &server, const QString &typed);

bool isLost(db::Database &server, const QString &card);
// isLost() in two steps, so that other reads go out with it (db::Pipeline).
db::Query askIsLost(db::Database &server, const QString &card);
bool lostOf(db::Query &ask);
// The member photo of the card holding the number; empty when it has none.
QByteArray photo(db::Database &server, const QString &card);
bool isCountCard(db::Database &server, const QString &card);

// A stored number (money or visits) as the boxes show it: "12.5", "0".
QString plainNumber(const QString &stored);
// The date part of a stored date or time stamp.
QString dateOnly(const QString &stored);

}
