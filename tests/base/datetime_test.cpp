/*
 * Checks the conversions between floating-point date values, stamps of day number and
 * milliseconds, and calendar dates. Day 0.0 is 30 December 1899, day number 693594. Below zero the
 * whole part counts days backwards while the fraction still counts forwards from midnight, so
 * several cases sit on either side of that day.
 */
#include "base/datetime.h"
#include "base/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvara {
namespace {

TEST(TimeStamp, ConvertsDateTimeValues)
{
    struct Case
    {
        const char *name;
        DateTime value;
        DayNumber date;
        std::int32_t time;
    };
    // The ties are exact in binary: 86400000 / 2048 = 42187.5 goes to the even 42188, and three
    // times that, 126562.5, to the even 126562.
    const Case cases[] = {
        {"30 December 1899, midnight", 0.0, 693594, 0},
        {"start picker's designed value", 32257.718473125, 725851, 62076078},
        {"a day before 1899-12-30 at 06:00", -1.25, 693593, 21600000},
        {"noon of the day itself, from below", -0.5, 693594, 43200000},
        {"1 January 0001", -693593.0, 1, 0},
        {"a millisecond tie rounds to even, down", 1.0 / 2048, 693594, 42188},
        {"a millisecond tie rounds to even, up", 3.0 / 2048, 693594, 126562},
        {"31 December 9999, last millisecond", 2958465.0 + 86399999.0 / 86400000, 3652059, 86399999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TimeStamp stamp = toTimeStamp(c.value);
        EXPECT_EQ(stamp.Date, c.date);
        EXPECT_EQ(stamp.Time, c.time);
    }
}

TEST(TimeStamp, RoundTripsWholeMilliseconds)
{
    // Every millisecond value a picker can carry comes back as the same double.
    for (DayNumber date : {1, 584389, 693593, 693594, 693595, 725851, 3652059}) {
        for (std::int32_t time : {0, 1, 43200000, 62076078, 86399999}) {
            // The trip starts from a stamp because doubles are not unique: -0.5 and 0.5 both mean
            // noon of day 693594.
            const TimeStamp stamp{time, date};
            EXPECT_EQ(toTimeStamp(toDateTime(stamp)), stamp) << date << " " << time;
        }
    }
    EXPECT_EQ(toDateTime(TimeStamp{21600000, 693593}), -1.25);
}

TEST(TimeStamp, RefusesValuesWithoutAnIntegerMillisecondCount)
{
    // 1e300 times 86400000 is still finite, about 8.64e307, but far beyond any 64-bit integer.
    for (DateTime v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 1e300}) {
        try {
            toTimeStamp(v);
            // Without this, a conversion that threw nothing would pass.
            ADD_FAILURE() << v << " converted";
        } catch (const Error &e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation");
        }
    }
}

TEST(CivilDate, MapsToDayNumbersBothWays)
{
    struct Case
    {
        CivilDate date;
        DayNumber day;
    };
    // 1900 is no leap year and 2000 is, so the days around the end of February test the century
    // rule both ways.
    const Case cases[] = {
        {{1, 1, 1}, 1},          {{1601, 1, 1}, 584389}, {{1899, 12, 30}, 693594}, {{1988, 4, 24}, 725851},
        {{2000, 2, 29}, 730179}, {{2000, 3, 1}, 730180}, {{1900, 3, 1}, 693655},   {{9999, 12, 31}, 3652059},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(dayNumber(c.date), c.day) << c.date.year << "-" << c.date.month << "-" << c.date.day;
        EXPECT_EQ(civilDate(c.day), c.date) << c.day;
    }
    for (DayNumber day = 1; day <= 3652059; day += 37)
        ASSERT_EQ(dayNumber(civilDate(day)), day);
}

TEST(CivilDate, EncodesLocalFieldsWithoutEpochArithmetic)
{
    EXPECT_EQ(encodeDateTime({1988, 4, 24}, 17, 14, 36, 78), toDateTime({62076078, 725851}));
    // 730180 - 693594 = 36586 whole days.
    EXPECT_EQ(encodeDateTime({2000, 3, 1}, 17, 14, 36), 36586.0 + (17 * 3600 + 14 * 60 + 36) / 86400.0);
    EXPECT_EQ(encodeDateTime({1899, 12, 29}, 6), -1.25);
    // The date comes from cutting -1.25 to -1; rounding down to -2 would give 28 December.
    EXPECT_EQ(dateOf(-1.25), (CivilDate{1899, 12, 29}));
}

} // namespace
} // namespace kelvara
