#include "chart/formula.h"

#include <cmath>
#include <limits>

namespace kelvara {

namespace {

constexpr long double TwoPow63 = 0x1p63L;

// Bounds on how far a double-precision step can stray from the extended one, with room to spare:
// every rounding of either computation is within 2^-53 of its operands' magnitude.
constexpr double Slack = 0x1p-50;

// Beyond these magnitudes the double path is not worth trying: its error bound no longer separates
// rows, or the argument nears the 2^63 cut-off where the sine becomes 0.
constexpr double MaxFastArgument = 0x1p40;

long double dayValue(const ChartState &state, std::int32_t d, std::int32_t i)
{
    const long double q = static_cast<long double>(std::int64_t(state.ShiftPixels) + i) / state.DayStep;
    return q + d;
}

std::int32_t rowOf(const ChartState &state, long double scaled)
{
    return static_cast<std::int32_t>(std::int64_t(state.OriginY) - roundHalfEven(scaled));
}

// True when v lies far enough from a half-integer, where the nearest integer changes, that an
// error of at most margin cannot change the integer v rounds to.
bool roundsSafely(double v, double margin)
{
    const double fraction = v - std::floor(v);
    return std::fabs(fraction - 0.5) > margin;
}

struct FastSine
{
    double value = 0; // sin(t x w) in double precision
    double error = 0; // bound on |value - the extended sine|; infinite when value is unusable
};

FastSine fastSine(double q, double t, double omega)
{
    const double a = t * omega;
    if (!(std::fabs(a) < MaxFastArgument))
        return {0, std::numeric_limits<double>::infinity()};
    const double error = (std::fabs(omega) * (std::fabs(q) + std::fabs(t)) + std::fabs(a) + 1.0) * Slack;
    return {std::sin(a), error};
}

} // namespace

long double chartSine(long double a)
{
    if (!(std::fabs(a) < TwoPow63))
        return 0.0L;
    return std::sin(a);
}

std::int32_t roundHalfEven(long double v)
{
    constexpr long double Low = std::numeric_limits<std::int32_t>::min();
    constexpr long double High = std::numeric_limits<std::int32_t>::max();
    const long double r = std::nearbyint(v); // the default rounding mode: nearest, ties to even
    if (!(r >= Low))
        return std::numeric_limits<std::int32_t>::min();
    if (r > High)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

std::int32_t cycleRow(const ChartState &state, std::int32_t d, std::int32_t i, double omega)
{
    const long double a = dayValue(state, d, i) * static_cast<long double>(omega);
    return rowOf(state, chartSine(a) * state.UnitHeight);
}

std::int32_t summaryRow(const ChartState &state, std::int32_t d, std::int32_t i)
{
    const long double t = dayValue(state, d, i);
    const long double sum = chartSine(t * static_cast<long double>(state.PhysicalOmega))
                            + chartSine(t * static_cast<long double>(state.EmotionalOmega))
                            + chartSine(t * static_cast<long double>(state.IntellectualOmega));
    return rowOf(state, sum * state.UnitHeight);
}

void computeRows(const ChartState &state, std::int32_t d, std::int32_t k, CurveRows &rows)
{
    const double omegas[3] = {state.PhysicalOmega, state.EmotionalOmega, state.IntellectualOmega};
    std::vector<std::int32_t> *cycleRows[3] = {&rows.physical, &rows.emotional, &rows.intellectual};

    // A cycle whose frequency is not finite stops the redraw at its curve; the curves after it and
    // the summary are never reached.
    int finiteCycles = 0;
    while (finiteCycles < 3 && std::isfinite(omegas[finiteCycles]))
        ++finiteCycles;

    const std::int64_t span = std::int64_t(k) * state.DayStep;
    const std::size_t count = span < 0 ? 0 : std::size_t(2 * span + 1);
    for (int c = 0; c < 3; ++c)
        cycleRows[c]->resize(c < finiteCycles ? count : 0);
    rows.summary.resize(finiteCycles == 3 ? count : 0);
    if (finiteCycles == 0 || count == 0)
        return;

    const double unit = state.UnitHeight;
    const double unitMargin = std::fabs(unit);
    for (std::size_t n = 0; n < count; ++n) {
        const auto i = static_cast<std::int32_t>(-span + std::int64_t(n));
        const double q = double(std::int64_t(state.ShiftPixels) + i) / state.DayStep;
        const double t = q + d;

        FastSine sines[3];
        double errorSum = 0;
        for (int c = 0; c < finiteCycles; ++c) {
            sines[c] = fastSine(q, t, omegas[c]);
            errorSum += sines[c].error;
            const double v = sines[c].value * unit;
            (*cycleRows[c])[n] = roundsSafely(v, unitMargin * (sines[c].error + Slack))
                                     ? rowOf(state, v)
                                     : cycleRow(state, d, i, omegas[c]);
        }
        if (finiteCycles == 3) {
            const double v = ((sines[0].value + sines[1].value) + sines[2].value) * unit;
            rows.summary[n] = roundsSafely(v, unitMargin * (errorSum + 4 * Slack)) ? rowOf(state, v)
                                                                                   : summaryRow(state, d, i);
        }
    }
}

} // namespace kelvara
