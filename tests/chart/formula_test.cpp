#include "chart/formula.h"
#include "tests/support/x87control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace kelvara {
namespace {

constexpr double PhysicalDefault = 0.2652437479947991;
constexpr double EmotionalDefault = 0.221036301145778;
constexpr double IntellectualDefault = 0.18945959148227887;

// The state after a refresh on the 745 x 513 chart image.
ChartState designState(int dayWidth = 2, int unitHeight = 22, int scroll = 0, DayNumber start = 725851,
                       DayNumber current = 739965)
{
    ChartState state;
    state.OriginX = 372;
    state.OriginY = 256;
    ChartControls controls;
    controls.startDate = toDateTime({62076078, start});
    controls.currentDate = toDateTime({1000, current});
    controls.dayWidthPosition = dayWidth;
    controls.unitHeightPosition = unitHeight;
    controls.scrollPosition = scroll;
    refresh(state, controls);
    state.PhysicalOmega = PhysicalDefault;
    state.EmotionalOmega = EmotionalDefault;
    state.IntellectualOmega = IntellectualDefault;
    return state;
}

// Every row of the fast computation against the plain extended one.
void expectRowsMatchExtended(const ChartState &state)
{
    const std::int32_t d = dayDifference(state);
    const std::int32_t k = state.OriginX / state.DayStep;
    CurveRows rows;
    computeRows(state, d, k, rows);
    ASSERT_EQ(rows.summary.size(), std::size_t(2 * k * state.DayStep + 1));
    for (std::size_t n = 0; n < rows.summary.size(); ++n) {
        const auto i = static_cast<std::int32_t>(n) - k * state.DayStep;
        ASSERT_EQ(rows.physical[n], cycleRow(state, d, i, state.PhysicalOmega)) << "i " << i;
        ASSERT_EQ(rows.emotional[n], cycleRow(state, d, i, state.EmotionalOmega)) << "i " << i;
        ASSERT_EQ(rows.intellectual[n], cycleRow(state, d, i, state.IntellectualOmega)) << "i " << i;
        ASSERT_EQ(rows.summary[n], summaryRow(state, d, i)) << "i " << i;
    }
}

TEST(Refresh, TakesTheControlsInTheirWidths)
{
    ChartState state;
    ChartControls controls;
    controls.startDate = 32257.718473125;
    controls.currentDate = -1.25;
    controls.dayWidthPosition = 22;
    controls.unitHeightPosition = 2;
    controls.scrollPosition = -100;
    refresh(state, controls);
    EXPECT_EQ(state.StartStamp, (TimeStamp{62076078, 725851}));
    EXPECT_EQ(state.CurrentStamp, (TimeStamp{21600000, 693593}));
    EXPECT_EQ(state.DayStep, 66);
    EXPECT_EQ(state.UnitHeight, 6);
    EXPECT_EQ(state.ShiftPixels, -6600);
    EXPECT_EQ(dayDifference(state), 693593 - 725851);

    // Only the low byte of position x 3 is kept, and it is read with its sign.
    controls.dayWidthPosition = 43; // 129 = 0x81
    controls.scrollPosition = 1;
    refresh(state, controls);
    EXPECT_EQ(state.DayStep, -127);
    EXPECT_EQ(state.ShiftPixels, -127);
}

TEST(Formula, RoundsHalvesToEven)
{
    EXPECT_EQ(roundHalfEven(2.5L), 2);
    EXPECT_EQ(roundHalfEven(3.5L), 4);
    EXPECT_EQ(roundHalfEven(-2.5L), -2);
    EXPECT_EQ(roundHalfEven(-0.5L), 0);
    EXPECT_EQ(roundHalfEven(65.49999999L), 65);
}

TEST(Formula, CurvesStayWithinTheirAmplitude)
{
    // UnitHeight 66: a cycle within rows 190 ... 322, the summary within 58 ... 454.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> days(584389, 3652059);
    for (int run = 0; run < 40; ++run) {
        const ChartState state = designState(1 + run % 22 + (run % 22 == 0), 22, run % 201 - 100, days(random),
                                             days(random));
        CurveRows rows;
        computeRows(state, dayDifference(state), state.OriginX / state.DayStep, rows);
        for (const auto *cycle : {&rows.physical, &rows.emotional, &rows.intellectual})
            for (std::int32_t y : *cycle)
                ASSERT_TRUE(y >= 190 && y <= 322) << y;
        for (std::int32_t y : rows.summary)
            ASSERT_TRUE(y >= 58 && y <= 454) << y;
    }
}

TEST(Formula, SameDayPassesThroughTheOrigin)
{
    const ChartState state = designState(2, 22, 0, 725851, 725851);
    for (double omega : {PhysicalDefault, EmotionalDefault, 62832.0, -3.0})
        EXPECT_EQ(cycleRow(state, 0, 0, omega), 256);
    EXPECT_EQ(summaryRow(state, 0, 0), 256);
}

TEST(Formula, TimeOfDayDoesNotMoveTheDay)
{
    ChartState state;
    ChartControls controls;
    controls.startDate = 1000.01;
    controls.currentDate = 2000.99;
    refresh(state, controls);
    EXPECT_EQ(dayDifference(state), 1000);
    controls.startDate = -1000.99; // before 1899-12-30 the fraction counts backwards
    controls.currentDate = -0.01;
    refresh(state, controls);
    EXPECT_EQ(dayDifference(state), 1000);
}

TEST(Formula, OneDayOfScrollMovesEveryCurveOneDayStepLeft)
{
    for (int dayWidth : {2, 5, 22}) {
        const ChartState before = designState(dayWidth, 22, 3);
        const ChartState after = designState(dayWidth, 22, 4);
        const std::int32_t d = dayDifference(before);
        const int step = before.DayStep;
        for (std::int32_t i = -300; i + step <= 300; ++i) {
            ASSERT_EQ(cycleRow(after, d, i, PhysicalDefault), cycleRow(before, d, i + step, PhysicalDefault));
            ASSERT_EQ(summaryRow(after, d, i), summaryRow(before, d, i + step));
        }
    }
}

TEST(Formula, FlatCurves)
{
    ChartState state = designState();
    state.EmotionalOmega = 0;       // flat on the axis; the summary holds the other two
    state.IntellectualOmega = 1e19; // |w t| beyond 2^63 for every column here: on the axis
    const std::int32_t d = dayDifference(state);
    ASSERT_GT(std::fabs((d - 62.0) * 1e19), 0x1p63);
    for (std::int32_t i = -372; i <= 372; ++i) {
        ASSERT_EQ(cycleRow(state, d, i, state.EmotionalOmega), 256);
        ASSERT_EQ(cycleRow(state, d, i, state.IntellectualOmega), 256);
        ASSERT_EQ(summaryRow(state, d, i), cycleRow(state, d, i, state.PhysicalOmega));
    }
    expectRowsMatchExtended(state);
}

TEST(Formula, FastRowsEqualTheExtendedComputation)
{
    std::mt19937_64 random(2024);
    std::uniform_int_distribution<int> days(584389, 3652059);
    std::uniform_int_distribution<int> position(2, 22);
    std::uniform_int_distribution<int> scroll(-100, 100);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int run = 0; run < 200; ++run) {
        SCOPED_TRACE(run);
        ChartState state = designState(position(random), position(random), scroll(random), days(random), days(random));
        // Typical frequencies, tiny and huge ones, negative ones, and ones reaching 2^63.
        const double scale = std::pow(10.0, -8 + 24 * unit(random));
        state.PhysicalOmega = 6.2832 / (0.0001 + 99.9999 * unit(random));
        state.EmotionalOmega = (unit(random) - 0.5) * scale;
        state.IntellectualOmega = run % 10 == 0 ? 1e16 * unit(random) : 0.1 + unit(random);
        expectRowsMatchExtended(state);
    }
}

TEST(Formula, FastRowsEqualTheExtendedComputationNearHalfIntegers)
{
    // Frequencies chosen so that UnitHeight x sin(w t) lands within rounding error of n + 0.5 at
    // some column: there double and extended precision disagree unless the fast path steps aside.
    std::mt19937_64 random(99);
    int nearTies = 0;
    for (int run = 0; run < 300; ++run) {
        ChartState state = designState(2 + run % 21, 2 + (run * 7) % 21, run % 201 - 100, 725851,
                                       725851 + 1 + run * 37);
        const std::int32_t d = dayDifference(state);
        const std::int32_t i = static_cast<std::int32_t>(random() % 745) - 372;
        const long double t = static_cast<long double>(state.ShiftPixels + i) / state.DayStep + d;
        const int half = static_cast<int>(random() % state.UnitHeight);
        const long double target = (half + 0.5L) / state.UnitHeight;
        const double omega = static_cast<double>(std::asin(target) / t);
        state.PhysicalOmega = omega;
        state.EmotionalOmega = std::nextafter(omega, 1.0);
        state.IntellectualOmega = -omega;
        const long double v = std::sin(t * static_cast<long double>(omega)) * state.UnitHeight;
        if (std::fabs(v - std::floor(v) - 0.5L) < 1e-9L)
            ++nearTies;
        expectRowsMatchExtended(state);
    }
    EXPECT_GT(nearTies, 250); // the construction does land near ties
}

// The double `omega` nearest to where value(omega) = target, from a start near it: Newton's method
// with a difference quotient, then the best of the neighbouring doubles.
double solveNear(const std::function<long double(double)> &value, long double target, double omega)
{
    for (int step = 0; step < 8; ++step) {
        const double h = std::fabs(omega) * 0x1p-26 + 0x1p-60;
        const long double f = value(omega) - target;
        const long double slope = (value(omega + h) - target - f) / h;
        if (slope == 0)
            break;
        omega = double(omega - f / slope);
    }
    double best = omega;
    for (int n = 0; n < 16; ++n) {
        omega = std::nextafter(omega, n < 8 ? -INFINITY : INFINITY);
        if (n == 8)
            omega = best;
        if (std::fabs(value(omega) - target) < std::fabs(value(best) - target))
            best = omega;
    }
    return best;
}

// Rounding ties where the chart really computes: day values in the thousands (birth decades ago),
// frequencies near the cycles', so that omega t runs to thousands of radians and the error of the
// double path's day argument dominates; and day values near 0 with small frequencies, where the
// errors of the sine tables do. Each state puts the physical cycle, or the summary through it,
// within about 1e-11 of a half-integer at one column, the nearest a double frequency gets.
// Returns false where the column's day value is 0 and no tie can be made.
bool makeRealisticNearTie(std::mt19937_64 &random, int run, ChartState &state)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const bool nearBirth = run % 4 == 3;
    const int days = nearBirth ? int(random() % 40) : 3000 + int(random() % 40000);
    const DayNumber start = 700000, current = start + (run % 8 < 4 ? days : -days);
    state = designState(2 + int(random() % 21), 2 + int(random() % 21), int(random() % 201) - 100, start, current);
    const double scale = nearBirth ? std::ldexp(1.0, -int(random() % 12)) : 1.0;
    state.PhysicalOmega = scale * 6.2832 / (20 + 5 * unit(random));
    state.EmotionalOmega = scale * 6.2832 / (25 + 5 * unit(random));
    state.IntellectualOmega = scale * 6.2832 / (30 + 5 * unit(random));

    const std::int32_t d = dayDifference(state);
    const std::int32_t span = (state.OriginX / state.DayStep) * state.DayStep;
    const std::int32_t i = int(random() % std::uint64_t(2 * span + 1)) - span;
    const long double t = static_cast<long double>(state.ShiftPixels + i) / state.DayStep + d;
    if (t == 0)
        return false;
    const long double unitHeight = state.UnitHeight;
    const bool summary = run % 3 == 2;
    const long double others = summary ? chartSine(t * static_cast<long double>(state.EmotionalOmega))
                                             + chartSine(t * static_cast<long double>(state.IntellectualOmega))
                                       : 0;
    const auto value = [&](double omega) {
        const long double s = chartSine(t * static_cast<long double>(omega));
        return unitHeight * (summary ? s + others : s);
    };
    const long double target = std::floor(value(state.PhysicalOmega)) + 0.5L;
    state.PhysicalOmega = solveNear(value, target, state.PhysicalOmega);
    return std::fabs(value(state.PhysicalOmega) - target) < 1e-9L;
}

// Every term of the fast path's error bound is needed for these rows to come out right.
TEST(Formula, FastRowsEqualTheExtendedComputationAtRealisticNearTies)
{
    std::mt19937_64 random(1988);
    int nearTies = 0;
    constexpr int Runs = 480;
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE(run);
        ChartState state;
        nearTies += makeRealisticNearTie(random, run, state);
        expectRowsMatchExtended(state);
    }
    EXPECT_GT(nearTies, Runs * 9 / 10); // the construction does land near ties
}

// A thread whose x87 unit rounds to 53 bits (a new thread on Windows) draws the same rows, and
// keeps its setting. Near ties, where the plain extended computation decides, show the difference.
TEST(Formula, SameRowsAtTheThreadsLowerPrecision)
{
    std::mt19937_64 random(53);
    std::vector<ChartState> states(120);
    std::vector<CurveRows> expected(states.size());
    for (std::size_t n = 0; n < states.size(); ++n) {
        makeRealisticNearTie(random, int(n), states[n]);
        computeRows(states[n], dayDifference(states[n]), states[n].OriginX / states[n].DayStep, expected[n]);
    }

    const DoublePrecisionThread lowered;
    for (std::size_t n = 0; n < states.size(); ++n) {
        SCOPED_TRACE(n);
        const ChartState &state = states[n];
        const std::int32_t d = dayDifference(state);
        CurveRows rows;
        computeRows(state, d, state.OriginX / state.DayStep, rows);
        ASSERT_EQ(rows.physical, expected[n].physical);
        ASSERT_EQ(rows.summary, expected[n].summary);
        const std::int32_t span = (state.OriginX / state.DayStep) * state.DayStep;
        for (std::int32_t i = -span; i <= span; ++i) {
            ASSERT_EQ(cycleRow(state, d, i, state.PhysicalOmega), expected[n].physical[std::size_t(i + span)]);
            ASSERT_EQ(summaryRow(state, d, i), expected[n].summary[std::size_t(i + span)]);
        }
    }
    EXPECT_EQ(DoublePrecisionThread::precisionControl(), 2u);
}

TEST(Formula, FastRowsEqualTheExtendedComputationOffTheDayGrid)
{
    // A shift that is no multiple of DayStep starts the curve part way into a day; frequencies
    // around and beyond the double path's reach send a cycle the plain way while the summary still
    // takes its sines.
    struct Case
    {
        const char *name;
        int dayWidth, shiftOffset;
        DayNumber start, current;
        double physical;
    };
    const Case cases[] = {
        {"shift -5, start after the current date", 2, -5, 739965, 725851, PhysicalDefault},
        {"shift +1, DayStep 66", 22, 1, 725851, 739965, 0.5},
        {"shift +40, DayStep 63", 21, 40, 700000, 700003, -3.0},
        {"argument just inside 2^30", 2, 0, 725851, 739965, 0x1p30 / (14114 + 64.0)},
        {"argument just beyond 2^30", 2, 3, 725851, 739965, 0x1p30 / (14114 + 60.0)},
        {"argument far beyond 2^30", 7, -2, 725851, 739965, 1e12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChartState state = designState(c.dayWidth, 22, 0, c.start, c.current);
        state.ShiftPixels += c.shiftOffset;
        state.PhysicalOmega = c.physical;
        expectRowsMatchExtended(state);
    }
}

TEST(Formula, LeavesOutCurvesWhoseFrequencyIsNotFinite)
{
    ChartState state = designState();
    state.EmotionalOmega = std::numeric_limits<double>::infinity();
    CurveRows rows;
    computeRows(state, dayDifference(state), 62, rows);
    EXPECT_EQ(rows.physical.size(), 745u);
    EXPECT_TRUE(rows.emotional.empty());
    EXPECT_TRUE(rows.intellectual.empty());
    EXPECT_TRUE(rows.summary.empty());
}

} // namespace
} // namespace kelvara
