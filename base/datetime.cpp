/*
 * Converts between date-time values, day-and-millisecond stamps and calendar dates. TimeStamp is
 * the hub: dateOf goes through toTimeStamp to civilDate, while encodeDateTime goes through
 * dayNumber to toDateTime, and nowDateTime feeds it the local clock's fields. Values that
 * toTimeStamp cannot round make it throw, and dateOf with it.
 */
#include "base/datetime.h"

#include "base/error.h"
#include "base/extendedprecision.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace kelvara {

namespace {

struct Milliseconds
{
    bool fits;
    std::int64_t count;
};

// v x 86,400,000 rounded to the nearest integer, ties to even, as the precision guard sets it.
Milliseconds millisecondsOf(DateTime v)
{
    const long double scaled = static_cast<long double>(v) * MSecsPerDay;
    // The negated comparison also refuses NaN, which compares false, so llrint gets only finite
    // values within range.
    if (!(std::fabs(scaled) < 0x1p62L))
        return {false, 0};
    return {true, std::llrint(scaled)};
}

} // namespace

TimeStamp toTimeStamp(DateTime v)
{
    const auto [fits, m] = inExtendedPrecision(millisecondsOf, v);
    if (!fits)
        throw Error(messages::InvalidFloatingPointOperation);

    TimeStamp stamp;
    if (m >= 0) {
        stamp.Date = static_cast<DayNumber>(DateDelta + m / MSecsPerDay);
        stamp.Time = static_cast<std::int32_t>(m % MSecsPerDay);
    } else {
        // Dividing the magnitude keeps the time non-negative: -1.25 gives m = -108,000,000, hence
        // one day before DateDelta and 21,600,000 ms, 06:00.
        stamp.Date = static_cast<DayNumber>(DateDelta - (-m) / MSecsPerDay);
        stamp.Time = static_cast<std::int32_t>((-m) % MSecsPerDay);
    }
    return stamp;
}

DateTime toDateTime(TimeStamp stamp)
{
    const double days = double(stamp.Date) - DateDelta;
    const double fraction = double(stamp.Time) / MSecsPerDay;
    // Mirrors the split in toTimeStamp: day -1 with fraction 0.25 gives -1.25, not -0.75.
    return days < 0 ? days - fraction : days + fraction;
}

// Days from civil and back after H. Hinnant's algorithms, shifted so that 0001-01-01 is day 1.
DayNumber dayNumber(CivilDate date)
{
    // Years start in March here, so a leap day comes last and January and February count to the
    // year before.
    const int y = date.year - (date.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (date.month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + date.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t daysSince0000_03_01 = std::int64_t(era) * 146097 + doe;
    return static_cast<DayNumber>(daysSince0000_03_01 - 305);
}

CivilDate civilDate(DayNumber day)
{
    const std::int64_t z = std::int64_t(day) + 305;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = static_cast<int>(z - era * 146097);
    // Takes out the leap days gone by before dividing: the era's last day, 146096, gives 145999 /
    // 365 = 399, not 400.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    CivilDate date;
    date.day = doy - (153 * mp + 2) / 5 + 1;
    date.month = mp < 10 ? mp + 3 : mp - 9;
    date.year = static_cast<int>(yoe + era * 400) + (date.month <= 2 ? 1 : 0);
    return date;
}

DateTime encodeDateTime(CivilDate date, int hour, int minute, int second, int msec)
{
    const std::int32_t time = ((hour * 60 + minute) * 60 + second) * 1000 + msec;
    return toDateTime(TimeStamp{time, dayNumber(date)});
}

CivilDate dateOf(DateTime v)
{
    return civilDate(toTimeStamp(v).Date);
}

DateTime nowDateTime()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const int msec = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    // tm counts years from 1900 and months from 0.
    return encodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, local.tm_hour, local.tm_min,
                          local.tm_sec, msec);
}

} // namespace kelvara
