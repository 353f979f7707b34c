#pragma once

#include "chart/chartstate.h"
#include "chart/sine.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// The biorhythm formula. Column OriginX + i stands for the day value
//     t(i) = d + (ShiftPixels + i) / DayStep        (a floating-point division)
// and a cycle of angular frequency w lies on row OriginY - Round(UnitHeight x sin(w x t)); the
// summary on OriginY - Round(UnitHeight x ((sin_p + sin_e) + sin_i)). The arithmetic is extended
// precision (64-bit significand) step by step, Round takes ties to even, and the sine of an
// argument of magnitude 2^63 or more is 0.
//
// Preconditions for every function here: DayStep and UnitHeight are not 0 (a refresh has run), and
// the frequencies used are finite (the renderer raises the error for one that is not).

// The nearest integer, ties to even; saturates at the 32-bit range.
std::int32_t roundHalfEven(long double v);

// The plain extended computation, one sine at a time: the definition of the rows.
std::int32_t cycleRow(const ChartState &state, std::int32_t d, std::int32_t i, double omega);
std::int32_t summaryRow(const ChartState &state, std::int32_t d, std::int32_t i);

// The rows of all four curves for i = -k x DayStep ... k x DayStep, equal to cycleRow() and
// summaryRow() for every column but computed far faster: a column's day value is a whole day plus
// a fraction j / DayStep, so each sine is sin(whole) cos(fraction) + cos(whole) sin(fraction) from
// one table per day and one per fraction, in double precision with a proven error bound. Where
// that bound cannot rule out a different rounding, near a half-integer, the row is computed the
// plain extended way. A cycle whose frequency is not finite, and then the summary, are left empty.
struct CurveRows
{
    std::vector<std::int32_t> physical;
    std::vector<std::int32_t> emotional;
    std::vector<std::int32_t> intellectual;
    std::vector<std::int32_t> summary;

    // Working storage, kept to reuse it from one computation to the next.
    std::vector<double> sines[3];
    std::vector<double> dayTable;
    std::vector<double> fractionTable;
};
void computeRows(const ChartState &state, std::int32_t d, std::int32_t k, CurveRows &rows);

} // namespace kelvara
