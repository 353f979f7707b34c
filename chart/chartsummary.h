#pragma once

#include "chart/audiograph.h"
#include "chart/chartstate.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

// What the chart shows, in numbers a spoken summary is made of. Days are counted after the current
// date. A curve's value on a day is its value at that day's grid line (curveValue).
//
// A cycle's critical day is the day its curve crosses zero in: its value is 0 at the day's start, or
// its sign at the day's start differs from that at the next day's start; a cycle whose half period
// is shorter than a day crosses zero every day, and one of frequency 0 never. A peak is a day whose
// value is above the day before's and not below the next day's; a trough the other way round.
struct CycleSummary
{
    bool known = false; // false when the cycle's frequency is not finite: nothing below is set
    long double centreValue = 0;
    std::optional<std::int64_t> nextCritical; // from the centre day on, within one half period
    std::optional<std::int64_t> nextPeak;     // from the centre day on, within the shown days
    std::optional<std::int64_t> nextTrough;
};

// A day of the shown ones on which two or three cycles cross zero.
struct SharedCritical
{
    std::int64_t day = 0;
    bool cycles[3] = {}; // physical, emotional, intellectual
};

struct ChartSummary
{
    ShownDays days;
    int dayWidth = 0; // pixels per day
    CycleSummary cycles[3];
    std::vector<SharedCritical> shared; // in day order
};

bool isCriticalDay(const ChartState &state, Curve cycle, std::int64_t day);

// Needs a redraw to have set DayStep and the origin.
ChartSummary chartSummary(const ChartState &state);

} // namespace kelvara
