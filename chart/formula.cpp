#include "chart/formula.h"

#include "base/extendedprecision.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

// The fast path rounds with Shifter and bounds its errors in units of double's roundoff; both need
// every double operation rounded to double as it happens.
static_assert(FLT_EVAL_METHOD == 0, "the chart's double arithmetic must round every operation to double");

namespace kelvara {

namespace {

constexpr double Unit = 0x1p-53; // the unit roundoff of double precision

// Adding and taking away 1.5 x 2^52 rounds a double of magnitude below 2^51 to an integer, ties to
// even, exactly as Round does.
constexpr double Shifter = 0x1.8p52;

long double dayValue(const ChartState &state, std::int32_t d, std::int32_t i)
{
    const long double q = static_cast<long double>(std::int64_t(state.ShiftPixels) + i) / state.DayStep;
    return q + d;
}

long double extendedSine(const ChartState &state, std::int32_t d, std::int32_t i, double omega)
{
    return chartSine(dayValue(state, d, i) * static_cast<long double>(omega));
}

std::int32_t rowOf(const ChartState &state, long double scaled)
{
    return static_cast<std::int32_t>(std::int64_t(state.OriginY) - roundHalfEven(scaled));
}

// The same for a scaled value already rounded to an integer of magnitude below 2^31.
std::int32_t rowOfRounded(const ChartState &state, double rounded)
{
    return static_cast<std::int32_t>(std::int64_t(state.OriginY) - static_cast<std::int64_t>(rounded));
}

std::int32_t plainCycleRow(const ChartState &state, std::int32_t d, std::int32_t i, double omega)
{
    return rowOf(state, extendedSine(state, d, i, omega) * state.UnitHeight);
}

std::int32_t plainSummaryRow(const ChartState &state, std::int32_t d, std::int32_t i)
{
    const long double t = dayValue(state, d, i);
    const long double sum = chartSine(t * static_cast<long double>(state.PhysicalOmega))
                            + chartSine(t * static_cast<long double>(state.EmotionalOmega))
                            + chartSine(t * static_cast<long double>(state.IntellectualOmega));
    return rowOf(state, sum * state.UnitHeight);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) // b > 0
{
    const std::int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

// The columns of a curve as whole days and fractions: column n (counting from the first) stands for
// the day value d + (firstDay + day) + fraction / DayStep, where the fraction starts at
// firstFraction and runs up to DayStep - 1 before the day moves on.
struct Columns
{
    std::size_t count;
    int dayStep;
    std::int64_t firstDay; // floor((ShiftPixels - span) / DayStep)
    std::int64_t lastDay;
    int firstFraction;
};

// sin(w t) for every column into `sines`, returning a bound on how far each lies from the plain
// extended sine of that column; infinite when the double path does not apply (|w t| too large).
//
// The bound: with u = 2^-53, the day argument A = fl(w x (d + m)) is within u |w| T of the exact one
// and the fraction argument B = fl(w x fl(j / DayStep)) within 2.01 u |w|, where T bounds |d + m| + 1;
// the four table values are within FastSineError each, and the two products and their sum add 4.1 u.
// The extended computation's own steps stray at most 2^-64 |w| (Q + 3T + 2) from the exact argument
// (Q bounds |m| + 1), and chartSine at most 2^-62. All of it is within
// 4 FastSineError + 2^-50 + |w| (T + Q + 3) 2^-52.
double fastSines(const Columns &columns, std::int32_t d, double omega, std::vector<double> &sines,
                 std::vector<double> &dayTable, std::vector<double> &fractionTable)
{
    const double firstWhole = double(d + columns.firstDay), lastWhole = double(d + columns.lastDay);
    const double T = std::max(std::fabs(firstWhole), std::fabs(lastWhole)) + 1;
    const double Q = double(std::max(std::abs(columns.firstDay), std::abs(columns.lastDay)) + 1);
    const double magnitude = std::fabs(omega);
    if (!(magnitude * (T + 1) <= FastSineLimit))
        return std::numeric_limits<double>::infinity();

    const std::size_t days = std::size_t(columns.lastDay - columns.firstDay + 1);
    dayTable.resize(2 * days);
    for (std::size_t m = 0; m < days; ++m) {
        const SinCos sc = fastSinCos(omega * (firstWhole + double(m)));
        dayTable[2 * m] = sc.sin;
        dayTable[2 * m + 1] = sc.cos;
    }
    const int D = columns.dayStep;
    fractionTable.resize(2 * std::size_t(D));
    for (int j = 0; j < D; ++j) {
        const SinCos sc = fastSinCos(omega * (double(j) / D));
        fractionTable[2 * j] = sc.sin;
        fractionTable[2 * j + 1] = sc.cos;
    }

    sines.resize(columns.count);
    std::size_t n = 0;
    int j = columns.firstFraction;
    for (std::size_t m = 0; n < columns.count; ++m, j = 0) {
        const double daySin = dayTable[2 * m], dayCos = dayTable[2 * m + 1];
        const int end = int(std::min<std::size_t>(std::size_t(D), std::size_t(j) + (columns.count - n)));
        for (; j < end; ++j, ++n)
            sines[n] = daySin * fractionTable[2 * j + 1] + dayCos * fractionTable[2 * j];
    }
    return 4 * FastSineError + 0x1p-50 + magnitude * (T + Q + 3) * 0x1p-52;
}

// computeRows at the x87 unit's full precision.
void extendedRows(const ChartState &state, std::int32_t d, std::int32_t k, CurveRows &rows);

} // namespace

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
    return inExtendedPrecision(plainCycleRow, state, d, i, omega);
}

std::int32_t summaryRow(const ChartState &state, std::int32_t d, std::int32_t i)
{
    return inExtendedPrecision(plainSummaryRow, state, d, i);
}

void computeRows(const ChartState &state, std::int32_t d, std::int32_t k, CurveRows &rows)
{
    inExtendedPrecision(extendedRows, state, d, k, rows);
}

namespace {

void extendedRows(const ChartState &state, std::int32_t d, std::int32_t k, CurveRows &rows)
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

    const auto column = [span](std::size_t n) { return static_cast<std::int32_t>(-span + std::int64_t(n)); };
    // DayStep is read sign-widened from a byte, so a day-width position above 42 would make it
    // negative; the window's track bar stops at 22. The day tables below need a positive step, so a
    // negative one is drawn the plain way, column by column.
    if (state.DayStep < 0) {
        for (std::size_t n = 0; n < count; ++n) {
            for (int c = 0; c < finiteCycles; ++c)
                (*cycleRows[c])[n] = plainCycleRow(state, d, column(n), omegas[c]);
            if (finiteCycles == 3)
                rows.summary[n] = plainSummaryRow(state, d, column(n));
        }
        return;
    }

    Columns columns;
    columns.count = count;
    columns.dayStep = state.DayStep;
    const std::int64_t firstN = std::int64_t(state.ShiftPixels) - span;
    columns.firstDay = floorDiv(firstN, state.DayStep);
    columns.lastDay = floorDiv(std::int64_t(state.ShiftPixels) + span, state.DayStep);
    columns.firstFraction = int(firstN - columns.firstDay * state.DayStep);

    const double unit = state.UnitHeight;
    const double unitMagnitude = std::fabs(unit);
    double errors[3] = {0, 0, 0};
    for (int c = 0; c < finiteCycles; ++c) {
        std::vector<double> &sines = rows.sines[c];
        std::vector<std::int32_t> &cycle = *cycleRows[c];
        errors[c] = fastSines(columns, d, omegas[c], sines, rows.dayTable, rows.fractionTable);
        if (std::isinf(errors[c])) {
            // Arguments too large for the double path: the plain way, keeping the sines (rounded to
            // double) for the summary.
            sines.resize(count);
            for (std::size_t n = 0; n < count; ++n) {
                const long double s = extendedSine(state, d, column(n), omegas[c]);
                sines[n] = double(s);
                cycle[n] = rowOf(state, s * state.UnitHeight);
            }
            errors[c] = Unit;
            continue;
        }
        // |v - v_extended| stays below unit x (error + 8u), which covers the two scalings.
        const double limit = 0.5 - unitMagnitude * (errors[c] + 0x1p-50);
        for (std::size_t n = 0; n < count; ++n) {
            const double v = sines[n] * unit;
            const double nearest = (v + Shifter) - Shifter;
            cycle[n] = std::fabs(v - nearest) < limit ? rowOfRounded(state, nearest)
                                                      : plainCycleRow(state, d, column(n), omegas[c]);
        }
    }
    if (finiteCycles < 3)
        return;

    // The two sums and the scaling add at most 8u x 3 x unit to the cycles' own errors.
    const double limit = 0.5 - unitMagnitude * (errors[0] + errors[1] + errors[2] + 0x1p-48);
    for (std::size_t n = 0; n < count; ++n) {
        const double v = ((rows.sines[0][n] + rows.sines[1][n]) + rows.sines[2][n]) * unit;
        const double nearest = (v + Shifter) - Shifter;
        rows.summary[n] = std::fabs(v - nearest) < limit ? rowOfRounded(state, nearest)
                                                         : plainSummaryRow(state, d, column(n));
    }
}

} // namespace

} // namespace kelvara
