#pragma once

#include <QDate>

namespace db { class Database; }

// What the main window reminds of right after a login.
namespace StartupReminders {
// Moves every member's birthday of the year (srcx) into `today`'s year where
// it lies in another year and a birth date is set, in one statement. Throws on
// a database error with every row left as it was.
int rollBirthdays(db::Database &db, const QDate &today);
// Members whose birthday is today.
int birthdaysOn(db::Database &db, const QDate &day);
// Appointments of the day not finished yet.
int openAppointmentsOn(db::Database &db, const QDate &day);

QString birthdayText(int count);
QString appointmentText(int count);
}
