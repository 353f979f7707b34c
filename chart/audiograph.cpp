/*
 * Turns one curve of the chart into a run of tones, one per shown day from left to right.
 * audioGraph takes the day range from shownDays, a common tone length from toneSeconds and each
 * pitch from curveValue. All of it is read from the ChartState passed in, so DayStep and OriginX
 * must be set first.
 */
#include "chart/audiograph.h"

#include "base/extendedprecision.h"
#include "chart/sine.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

ShownDays shownDays(const ChartState &state)
{
    // Guards the divisions below; toneSeconds still counts the all-zero range as one day.
    if (state.DayStep <= 0)
        return {};
    const std::int64_t centre = state.ShiftPixels / state.DayStep;
    // Only whole days count: OriginX 300 with DayStep 7 gives 42 days on each side, 85 in all.
    const std::int64_t half = state.OriginX / state.DayStep;
    return {centre - half, centre, centre + half};
}

namespace {

std::optional<long double> extendedCurveValue(const ChartState &state, Curve curve, std::int64_t day)
{
    const double omegas[] = {state.PhysicalOmega, state.EmotionalOmega, state.IntellectualOmega};
    const long double t = static_cast<long double>(std::int64_t(dayDifference(state)) + day);
    if (curve != Curve::Summary) {
        const double omega = omegas[int(curve)];
        if (!std::isfinite(omega))
            return std::nullopt;
        return chartSine(t * static_cast<long double>(omega));
    }
    long double sum = 0;
    for (double omega : omegas) {
        if (!std::isfinite(omega))
            return std::nullopt;
        sum += chartSine(t * static_cast<long double>(omega));
    }
    return sum;
}

} // namespace

std::optional<long double> curveValue(const ChartState &state, Curve curve, std::int64_t day)
{
    return inExtendedPrecision(extendedCurveValue, state, curve, day);
}

double toneSeconds(const ChartState &state, int speed)
{
    const ShownDays days = shownDays(state);
    const double count = double(days.last - days.first + 1);
    speed = std::clamp(speed, 0, int(std::size(CurveSeconds)) - 1);
    // At speed 2, 201 days would get 5 / 201 = 0.025 s each; the lower bound lifts that to 0.03,
    // so the curve lasts 6.03 s.
    return std::clamp(CurveSeconds[speed] / count, MinimumToneSeconds, MaximumToneSeconds);
}

std::vector<Tone> audioGraph(const ChartState &state, Curve curve, int speed)
{
    std::vector<Tone> tones;
    if (state.DayStep <= 0)
        return tones;
    const ShownDays days = shownDays(state);
    const double length = toneSeconds(state, speed);
    const std::int64_t half = days.centre - days.first;
    for (std::int64_t day = days.first; day <= days.last; ++day) {
        const std::optional<long double> value = curveValue(state, curve, day);
        if (!value)
            return {};
        Tone tone;
        tone.day = day;
        tone.value = double(*value);
        tone.frequency = ReferenceFrequency * std::exp2(tone.value);
        const std::int64_t fromCentre = day - days.centre;
        tone.pan = half > 0 ? double(fromCentre) / double(half) : 0;
        tone.belowZero = *value < 0;
        tone.centre = fromCentre == 0;
        // The remainder is 0 for -14 as for 14, so ticks fall on both sides; the centre, also 0,
        // is excluded.
        tone.weekTick = !tone.centre && fromCentre % 7 == 0;
        tone.start = double(day - days.first) * length;
        tone.length = length;
        tones.push_back(tone);
    }
    return tones;
}

} // namespace kelvara
