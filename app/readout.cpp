/*
 * Turns a scroll position into its hint and caption, and a mouse position into its coordinates,
 * its distance in days from the origin and, by moving the current date, the date under it.
 */
#include "app/readout.h"

namespace kelvara {

std::int8_t sign(double x)
{
    if (x > 0)
        return 1;
    if (x < 0)
        return -1;
    return 0;
}

std::string scrollHint(int position)
{
    return std::to_string(position);
}

std::string scrollCaption(int position)
{
    switch (sign(position)) {
    case -1:
        return std::to_string(-position) + " days before current date";
    case 1:
        return std::to_string(position) + " days after current date";
    default:
        return "Current date";
    }
}

CursorReadout cursorReadout(int x, int y, std::int32_t originX, int dayStep, int scrollPosition, DateTime currentDate)
{
    CursorReadout readout;
    readout.position = std::to_string(x) + "," + std::to_string(y);
    // Before the first redraw there is no day width to divide by: no distance and no date yet.
    if (dayStep == 0)
        return readout;

    const std::int64_t dx = std::int64_t(x) - originX;
    if (sign(double(dx)) == 1)
        readout.distance = std::to_string(dx / dayStep) + " days after";
    else
        readout.distance = std::to_string(-dx / dayStep) + " days before";

    TimeStamp stamp = toTimeStamp(currentDate);
    const std::int64_t q = dx / dayStep; // truncated toward zero
    // Truncation gives 0 on both sides of the origin, so the left side takes one day more. With
    // the origin at 400, 20 pixels a day and no scroll, x = 405 gives 0, the current date, and x =
    // 395 gives -1, the day before.
    const std::int64_t shift = x >= originX ? q + scrollPosition : q + scrollPosition - 1;
    stamp.Date = static_cast<DayNumber>(stamp.Date + shift);
    readout.hasDate = true;
    readout.date = toDateTime(stamp);
    return readout;
}

} // namespace kelvara
