#pragma once

#include "core/Money.h"

#include <QDateTime>
#include <QString>

// The hours a room is billed for, from the minutes it was open.
namespace RoomFee {

// Whole minutes between two moments, each taken to the whole second first;
// counted on integers so that 166 minutes never come out as 165.
qint64 elapsedMinutes(const QDateTime &opened, const QDateTime &now);

// Whole hours, plus 1 when the minutes past them exceed `fullHour`, else plus
// 0.5 — also for a remainder of 0, so exactly two hours bill 2.5. Below the
// half-hour bound the part hour bills the same half hour as above it, so that
// bound changes nothing.
double billedHours(qint64 minutes, int fullHour);

// The run's full-hour bound as the settings hold it ("45"); a value that is
// not a number counts as 0.
int fullHourMinutes();

struct Charge {
    qint64 minutes = 0;
    double hours = 0;
    Money fee; // price per hour × hours, to four decimals
};
Charge charge(const QDateTime &opened, const QDateTime &now, Money pricePerHour, int fullHour);

}
