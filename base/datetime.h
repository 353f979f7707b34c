#pragma once

#include <cstdint>

namespace kelvara {

// A date-time value: days since 30 December 1899, the fraction being the time of day. Before that
// day the fraction counts backwards from the day's integer part: -1.25 is 29 December 1899, 06:00.
using DateTime = double;

// A calendar day count: 1 January of year 1 is day 1. The difference of two is a number of days.
using DayNumber = std::int32_t;

inline constexpr DayNumber DateDelta = 693594; // the DayNumber of 30 December 1899
inline constexpr std::int32_t MSecsPerDay = 86'400'000;

struct TimeStamp
{
    std::int32_t Time = 0; // milliseconds since midnight
    DayNumber Date = 0;

    friend bool operator==(const TimeStamp &, const TimeStamp &) = default;
};

// v x 86,400,000 rounded to the nearest integer (ties to even), split into day and time of day.
// Throws Error("Invalid floating point operation") when v is not finite or the milliseconds do not
// fit in 63 bits, as rounding such a value cannot produce an integer.
TimeStamp toTimeStamp(DateTime v);

// The way back: the day's value with the time of day added (subtracted before 30 December 1899).
DateTime toDateTime(TimeStamp stamp);

struct CivilDate
{
    int year = 1;  // proleptic Gregorian, 1 ... 9999 in use
    int month = 1; // 1 ... 12
    int day = 1;   // 1 ... 31

    friend bool operator==(const CivilDate &, const CivilDate &) = default;
};

// The dates a date picker offers, from the first day of the registry's file times to the last
// four-digit year.
inline constexpr CivilDate FirstPickerDate{1601, 1, 1};
inline constexpr CivilDate LastPickerDate{9999, 12, 31};

DayNumber dayNumber(CivilDate date);
CivilDate civilDate(DayNumber day);

// The date-time value of a local date and time, built from its calendar fields so that no change
// of daylight saving time can move it to another day.
DateTime encodeDateTime(CivilDate date, int hour = 0, int minute = 0, int second = 0, int msec = 0);

// The calendar date of a date-time value (its TimeStamp's Date).
CivilDate dateOf(DateTime v);

// The present local date and time as a date-time value.
DateTime nowDateTime();

} // namespace kelvara
