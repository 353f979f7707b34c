#pragma once

#include "chart/chartstate.h"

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

// sin(a), or 0 when |a| >= 2^63.
long double chartSine(long double a);

// The nearest integer, ties to even; saturates at the 32-bit range.
std::int32_t roundHalfEven(long double v);

// The plain extended computation, one sine at a time: the definition of the rows.
std::int32_t cycleRow(const ChartState &state, std::int32_t d, std::int32_t i, double omega);
std::int32_t summaryRow(const ChartState &state, std::int32_t d, std::int32_t i);

// The rows of all four curves for i = -k x DayStep ... k x DayStep, equal to cycleRow() and
// summaryRow() for every column but computed far faster: one set of sines per column serves the
// three cycles and the summary, and double precision stands in for extended wherever it provably
// rounds to the same row. A cycle whose frequency is not finite, and then the summary, are left
// empty.
struct CurveRows
{
    std::vector<std::int32_t> physical;
    std::vector<std::int32_t> emotional;
    std::vector<std::int32_t> intellectual;
    std::vector<std::int32_t> summary;
};
void computeRows(const ChartState &state, std::int32_t d, std::int32_t k, CurveRows &rows);

} // namespace kelvara
