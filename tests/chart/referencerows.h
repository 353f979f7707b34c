#pragma once

// A second account of the chart's rows, for the tests only. It shares no code with the chart: the
// inputs are the controls' plain values, the arithmetic is written out in long double, and the
// sine is the C library's sinl. Where the scaled value lies within 1e-9 of a half-integer a
// one-ulp difference of the sine could move the row, so such a row is marked and not compared;
// any sinl good to 1e-12 gives the same rows everywhere else. glibc's is; mingw-w64's is below
// 10^9 radians, the x87 instruction's short pi costing it accuracy beyond.

#include <cmath>
#include <cstdint>

namespace reference {

struct Chart
{
    std::int32_t startDay = 0; // calendar day numbers: 1 January of year 1 is day 1
    std::int32_t currentDay = 0;
    int dayWidthPosition = 2;    // 2 ... 22
    int unitHeightPosition = 22; // 2 ... 22
    int scrollPosition = 0;      // -100 ... 100
    double omegas[3] = {};       // physical, emotional, intellectual, radians per day
    std::int32_t originX = 372;  // the 745 x 513 chart image's centre
    std::int32_t originY = 256;

    int dayStep() const { return 3 * dayWidthPosition; }
    int unitHeight() const { return 3 * unitHeightPosition; }
    // Whole days drawn on either side of the origin.
    int days() const { return originX / dayStep(); }
};

enum Curve
{
    Physical,
    Emotional,
    Intellectual,
    Summary
};

struct Row
{
    std::int32_t y;
    bool nearTie; // y may differ by one from a correct computation
};

inline long double sine(long double a)
{
    return std::fabs(a) < 0x1p63L ? sinl(a) : 0.0L;
}

// The row of `curve` in column originX + i.
inline Row row(const Chart &chart, Curve curve, std::int32_t i)
{
    const long double t = static_cast<long double>(chart.scrollPosition * chart.dayStep() + i) / chart.dayStep()
                          + (chart.currentDay - chart.startDay);
    long double s;
    if (curve == Summary)
        s = (sine(t * chart.omegas[0]) + sine(t * chart.omegas[1])) + sine(t * chart.omegas[2]);
    else
        s = sine(t * chart.omegas[curve]);
    const long double v = s * chart.unitHeight();
    const long double nearest = std::nearbyint(v); // ties to even
    const bool nearTie = std::fabs((v - std::floor(v)) - 0.5L) < 1e-9L;
    return {chart.originY - static_cast<std::int32_t>(nearest), nearTie};
}

// The curves are drawn physical, emotional, intellectual, summary, so a vertex of `curve` shows its
// own colour or that of a curve drawn after it; `colors` in that order.
template <class Color> bool vertexColorFits(Curve curve, const Color &shown, const Color (&colors)[4])
{
    for (int later = curve; later <= Summary; ++later)
        if (shown == colors[later])
            return true;
    return false;
}

// The date-time value of a day (days since 30 December 1899, the fraction the time of day, which
// counts backwards before that day).
inline double dateTimeOf(std::int32_t day, double timeOfDay)
{
    const double whole = day - 693594;
    return whole < 0 ? whole - timeOfDay : whole + timeOfDay;
}

} // namespace reference
