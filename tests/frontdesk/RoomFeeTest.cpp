#include "frontdesk/RoomFee.h"

#include <gtest/gtest.h>

namespace {

TEST(RoomFeeTest, HoursBilledFromTheMinutesOpen)
{
    struct Case {
        qint64 minutes;
        double hours;
    };
    const Case cases[] = {
        {0, 0.5},     // just opened: half an hour
        {29, 0.5},    {30, 0.5}, {45, 0.5}, // up to the full-hour bound: half an hour
        {46, 1},      // past it: the whole hour
        {120, 2.5},   // two hours exactly still bill the started half hour
        {165, 2.5},   {166, 3},
        {1500, 25.5}, // whole days count
    };
    for (const Case &c : cases) EXPECT_EQ(RoomFee::billedHours(c.minutes, 45), c.hours) << c.minutes << " minutes";
}

TEST(RoomFeeTest, MinutesAreWholeAndCountedToTheSecond)
{
    const QDate day(2026, 3, 1);
    struct Case {
        QDateTime opened, now;
        qint64 minutes;
    };
    const Case cases[] = {
        // A day fraction of 166 minutes is 165.99999… in binary; counted on
        // whole seconds it stays 166.
        {QDateTime(day, QTime(10, 0)), QDateTime(day, QTime(12, 46)), 166},
        // Milliseconds are dropped before counting.
        {QDateTime(day, QTime(10, 0, 0, 900)), QDateTime(day, QTime(12, 45, 59, 999)), 165},
        {QDateTime(day, QTime(23, 30)), QDateTime(day.addDays(1), QTime(0, 29, 59)), 59},
        {QDateTime(day, QTime(9, 0)), QDateTime(day.addDays(1), QTime(10, 0)), 1500},
    };
    for (const Case &c : cases) EXPECT_EQ(RoomFee::elapsedMinutes(c.opened, c.now), c.minutes) << c.now.toString().toStdString();
}

TEST(RoomFeeTest, FeeIsPriceTimesHoursToFourDecimals)
{
    const QDate day(2026, 3, 1);
    const QDateTime opened(day, QTime(18, 0));
    struct Case {
        QTime now;
        const char *price;
        const char *fee;
    };
    const Case cases[] = {
        {QTime(20, 46), "6", "18"},
        {QTime(20, 45), "6", "15"},
        {QTime(20, 0), "6", "15"},
        {QTime(18, 10), "33.3333", "16.6666"}, // half an hour of an odd price, rounded half to even
    };
    for (const Case &c : cases) {
        const RoomFee::Charge fee =
            RoomFee::charge(opened, QDateTime(day, c.now), Money::parse(QString::fromLatin1(c.price)).value(), 45);
        EXPECT_EQ(fee.fee, Money::parse(QString::fromLatin1(c.fee)).value()) << c.now.toString().toStdString();
    }
}

} // namespace
