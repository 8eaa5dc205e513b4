#pragma once

#include <QDate>
#include <QString>

// The program's own date settings: "yyyy-mm-dd" with "-", "H:mm:ss", and a
// two-digit year read inside the hundred years that begin 70 years back.
namespace Dates {
QString dateText(const QDate &d);      // "2026-12-14"
QString timeText(const QTime &t);      // "H:mm:ss"
QString clockText(const QTime &t);     // "HH:MM:SS"
// Accepts "yyyy-m-d" and "yy-m-d" (two-digit-year window 70); invalid otherwise.
QDate parse(const QString &text, const QDate &today = QDate::currentDate());
// A stored date and time as a box shows it: the date alone at midnight, else
// the date and "H:mm:ss"; text that is no date and time stays as it is.
QString dateTimeText(const QString &stored);
}
