#pragma once

#include "base/datetime.h"
#include "chart/chartstate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvara {

// 1 when x > 0, -1 when x < 0, otherwise 0.
std::int8_t sign(double x);

// The day offset's read-outs for scroll position P: the scroll bar's hint and Label7's caption.
std::string scrollHint(int position);
std::string scrollCaption(int position);

// What a mouse move over the chart shows. dayStep is DayStep as the last redraw left it.
struct CursorReadout
{
    std::string position; // panel 0: "X,Y"
    std::string distance; // panel 1 and the chart's tooltip: "n days after" / "n days before"
    bool hasDate = false; // false only before the first redraw has set DayStep
    DateTime date = 0;    // panel 2's date: the day under the cursor
};

// Right of the centre column the count equals the date's distance from the centre date; left of it
// the date lies one day further back than the count, so each grid line reads as the day to its left.
CursorReadout cursorReadout(int x, int y, std::int32_t originX, int dayStep, int scrollPosition, DateTime currentDate);

// The device-pixel columns first..last of the chart whose date reads as the date at column x, as
// cursorReadout gives it (dayStep > 0).
struct DayColumns
{
    std::int64_t first;
    std::int64_t last;
};
DayColumns dayColumns(int x, std::int32_t originX, int dayStep);

// The three cycles and their sum on the day `day` days after the start date, in words for a screen
// reader: each cycle as a signed percentage of its amplitude, the sum as the sum of those, and whether
// each is rising or falling, e.g. "physical +43 % rising, emotional -90 % falling, ...". Needs the
// frequencies only; a cycle whose frequency is not finite is "unknown".
std::string cycleReading(const ChartState &state, std::int64_t day);
// The same four parts apart: physical, emotional, intellectual, sum.
std::vector<std::string> cycleReadings(const ChartState &state, std::int64_t day);

} // namespace kelvara
