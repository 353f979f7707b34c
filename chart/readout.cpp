#include "chart/readout.h"

#include "base/extendedprecision.h"

#include <cmath>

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
    const std::int64_t shift = x >= originX ? q + scrollPosition : q + scrollPosition - 1;
    stamp.Date = static_cast<DayNumber>(stamp.Date + shift);
    readout.hasDate = true;
    readout.date = toDateTime(stamp);
    return readout;
}

DayColumns dayColumns(int x, std::int32_t originX, int dayStep)
{
    const std::int64_t dx = std::int64_t(x) - originX;
    const std::int64_t q = dx / dayStep;
    if (dx >= 0)
        return {originX + q * dayStep, originX + (q + 1) * dayStep - 1};
    // Left of the centre a day's columns end on its grid line; the one next to the centre column
    // stops short of it.
    return {originX + (q - 1) * dayStep + 1, originX + q * dayStep - (q == 0 ? 1 : 0)};
}

namespace {

std::string percentText(long double value)
{
    const long long percent = std::llround(100 * value);
    std::string text = percent > 0 ? "+" : "";
    text += std::to_string(percent);
    text += " %";
    return text;
}

// Rising or falling by the slope on that day; a turning point, where the slope is no more than
// rounding away from 0 (scale: the largest slope possible), reads as the way the curve goes on.
std::string trendText(long double slope, long double curvature, long double scale)
{
    const long double way = std::fabs(slope) > 1e-12L * scale ? slope : curvature;
    return way > 0 ? "rising" : way < 0 ? "falling" : "level";
}

std::vector<std::string> extendedCycleReadings(const ChartState &state, std::int64_t day)
{
    const struct
    {
        const char *name;
        double omega;
    } cycles[] = {
        {"physical", state.PhysicalOmega},
        {"emotional", state.EmotionalOmega},
        {"intellectual", state.IntellectualOmega},
    };
    std::vector<std::string> parts;
    long double sum = 0, sumSlope = 0, sumCurvature = 0, sumScale = 0;
    bool sumKnown = true;
    for (const auto &cycle : cycles) {
        std::string text = cycle.name;
        if (!std::isfinite(cycle.omega)) {
            parts.push_back(text + " unknown");
            sumKnown = false;
            continue;
        }
        const long double w = cycle.omega;
        const long double angle = w * static_cast<long double>(day);
        const long double value = std::sin(angle);
        const long double slope = w * std::cos(angle);
        const long double curvature = -w * w * value;
        sum += value;
        sumSlope += slope;
        sumCurvature += curvature;
        sumScale += std::fabs(w);
        text += ' ';
        text += percentText(value);
        text += ' ';
        text += trendText(slope, curvature, std::fabs(w));
        parts.push_back(text);
    }
    std::string text = "sum ";
    if (sumKnown) {
        text += percentText(sum);
        text += ' ';
        text += trendText(sumSlope, sumCurvature, sumScale);
    } else {
        text += "unknown";
    }
    parts.push_back(text);
    return parts;
}

} // namespace

std::vector<std::string> cycleReadings(const ChartState &state, std::int64_t day)
{
    return inExtendedPrecision(extendedCycleReadings, state, day);
}

std::string cycleReading(const ChartState &state, std::int64_t day)
{
    std::string text;
    for (const std::string &part : cycleReadings(state, day)) {
        if (!text.empty())
            text += ", ";
        text += part;
    }
    return text;
}

} // namespace kelvara
