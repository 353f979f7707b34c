/*
 * Gathers the figures for a summary of the chart: each cycle's centre value with its next critical
 * day, peak and trough, then the days on which cycles cross zero together. chartSummary samples
 * curveValue at whole days and compares neighbours, so its results are no finer than a day.
 * isCriticalDay serves both the forward search of each cycle and the final pass over the shown
 * days.
 */
#include "chart/chartsummary.h"

#include <cmath>
#include <numbers>

namespace kelvara {

namespace {

double omegaOf(const ChartState &state, Curve cycle)
{
    const double omegas[] = {state.PhysicalOmega, state.EmotionalOmega, state.IntellectualOmega};
    return omegas[int(cycle)];
}

int signOf(long double v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

} // namespace

bool isCriticalDay(const ChartState &state, Curve cycle, std::int64_t day)
{
    const double omega = omegaOf(state, cycle);
    // A flat cycle stays on the axis and crosses nothing.
    if (!std::isfinite(omega) || omega == 0)
        return false;
    // Zeros lie half a period apart: closer than a day, one falls in every day.
    if (std::fabs(omega) >= std::numbers::pi)
        return true;
    // The finite check above guarantees both values exist. Values 0.1 then -0.1 give a product of
    // -1, so the day counts; 0.1 then 0 do not, and the next day, starting at 0, counts instead.
    const int here = signOf(*curveValue(state, cycle, day));
    const int next = signOf(*curveValue(state, cycle, day + 1));
    return here == 0 || here * next < 0;
}

ChartSummary chartSummary(const ChartState &state)
{
    ChartSummary summary;
    summary.days = shownDays(state);
    summary.dayWidth = state.DayStep;
    for (int c = 0; c < 3; ++c) {
        const Curve cycle = Curve(c);
        CycleSummary &s = summary.cycles[c];
        const std::optional<long double> centre = curveValue(state, cycle, summary.days.centre);
        if (!centre)
            continue;
        s.known = true;
        s.centreValue = *centre;

        // A zero comes within every half period; a frequency of 0 has none.
        const double omega = std::fabs(omegaOf(state, cycle));
        if (omega > 0) {
            const double halfPeriod = std::numbers::pi / omega;
            // The cap keeps the cast in range for tiny frequencies. An omega of 0.2 has a half
            // period of 15.7 days, so reach is 16 + 1 = 17.
            const std::int64_t reach = std::int64_t(std::ceil(std::min(halfPeriod, 1e6))) + 1;
            for (std::int64_t day = summary.days.centre; day <= summary.days.centre + reach; ++day) {
                if (isCriticalDay(state, cycle, day)) {
                    s.nextCritical = day;
                    break;
                }
            }
        }

        // Starting one day early lets the centre day itself be a peak or trough.
        long double before = *curveValue(state, cycle, summary.days.centre - 1);
        long double value = *centre;
        for (std::int64_t day = summary.days.centre; day <= summary.days.last; ++day) {
            const long double after = *curveValue(state, cycle, day + 1);
            // Strict on one side only, so the first of two equal top days is the peak.
            if (!s.nextPeak && value > before && value >= after)
                s.nextPeak = day;
            if (!s.nextTrough && value < before && value <= after)
                s.nextTrough = day;
            before = value;
            value = after;
        }
    }

    for (std::int64_t day = summary.days.first; day <= summary.days.last; ++day) {
        SharedCritical shared{day, {}};
        int count = 0;
        for (int c = 0; c < 3; ++c) {
            shared.cycles[c] = summary.cycles[c].known && isCriticalDay(state, Curve(c), day);
            count += shared.cycles[c];
        }
        if (count >= 2)
            summary.shared.push_back(shared);
    }
    return summary;
}

} // namespace kelvara
