#pragma once

#include "chart/chartstate.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

// The four curves of the chart, in the order they are drawn and played.
enum class Curve
{
    Physical,
    Emotional,
    Intellectual,
    Summary
};

// The days the chart shows, as days after the current date: every whole day from the left edge to
// the right one, the centre day being the scroll position. From ChartState as a redraw left it.
struct ShownDays
{
    std::int64_t first = 0;
    std::int64_t centre = 0;
    std::int64_t last = 0;
};
ShownDays shownDays(const ChartState &state);

// A curve's value on the day `day` days after the current date, at that day's grid line, where the
// chart draws it exactly: a cycle -1 ... 1, the summary -3 ... 3. Empty when a frequency it needs
// is not finite.
std::optional<long double> curveValue(const ChartState &state, Curve curve, std::int64_t day);

// How a curve sounds. Each shown day is one tone; the pitch follows the value on one scale for all
// four curves, an octave per unit of amplitude with 0 at ReferenceFrequency, so a cycle spans 220 to
// 880 Hz and the summary 55 to 3520 Hz.
inline constexpr double ReferenceFrequency = 440;

// One shown day's tone. Times in seconds from the start of the curve's sound.
struct Tone
{
    std::int64_t day = 0; // days after the current date
    double value = 0;
    double frequency = 0;   // ReferenceFrequency x 2^value
    double pan = 0;         // -1 at the chart's left edge, 0 at the centre, 1 at the right edge
    bool belowZero = false; // a soft static plays with the tone
    bool weekTick = false;  // a whole number of weeks from the centre day: a tick starts the tone
    bool centre = false;    // the centre day: a double tick starts the tone
    double start = 0;
    double length = 0;
};

// The speeds, as the seconds one curve lasts; slower to faster. The tone of a day lasts that
// time divided among the shown days, held between MinimumToneSeconds and MaximumToneSeconds.
inline constexpr double CurveSeconds[] = {10, 7, 5, 3.5, 2.5};
inline constexpr int DefaultSpeed = 2;
inline constexpr double MinimumToneSeconds = 0.03;
inline constexpr double MaximumToneSeconds = 0.25;
double toneSeconds(const ChartState &state, int speed);

// The tones of one curve, left to right. Empty when the curve has no value (a frequency that is not
// finite).
std::vector<Tone> audioGraph(const ChartState &state, Curve curve, int speed);

} // namespace kelvara
