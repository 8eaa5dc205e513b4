/*
 * Turns the time a room was open into a fee in three steps: whole minutes, billed hours, then
 * price times hours.
 */
#include "frontdesk/RoomFee.h"

#include "core/Settings.h"

namespace RoomFee {

namespace {
QDateTime toSecond(const QDateTime &t)
{
    QDateTime s = t;
    // Without this cut, 10:00:00.900 to 10:01:00.100 would count 59 seconds and so 0 minutes
    // instead of 1.
    s.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return s;
}
}

qint64 elapsedMinutes(const QDateTime &opened, const QDateTime &now)
{
    // C++ division truncates toward zero, as the day-fraction count did.
    return toSecond(opened).secsTo(toSecond(now)) / 60;
}

double billedHours(qint64 minutes, int fullHour)
{
    const qint64 h = minutes / 60, r = minutes % 60;
    // With a bound of 45, 166 minutes leave 46 and bill 3 hours; 165 leave exactly 45 and bill
    // 2.5.
    return r > fullHour ? double(h + 1) : double(h) + 0.5;
}

int fullHourMinutes()
{
    return Settings::instance().FullHourMinutes.trimmed().toInt();
}

Charge charge(const QDateTime &opened, const QDateTime &now, Money pricePerHour, int fullHour)
{
    Charge c;
    c.minutes = elapsedMinutes(opened, now);
    c.hours = billedHours(c.minutes, fullHour);
    c.fee = pricePerHour.times(c.hours);
    return c;
}

}
