#pragma once

#include <limits>

namespace kelvara {

// The chart's numbers are extended precision with a 64-bit significand on every build. A compiler
// whose long double is a plain double (MSVC) would silently move rows and change the stored bytes.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the chart needs an x87 extended long double (64-bit significand); MSVC's is a double");

// sin(a) in extended precision, or 0 when |a| >= 2^63 or a is not a number. Our own code on every
// build, from +, -, *, / and exact scaling only, so that every build draws the same rows.
//
// The argument is reduced exactly: a x 2/pi is formed as an integer product with 320 bits of 2/pi
// (no argument below 2^63 comes closer than 2^-68.8 to a multiple of pi/2, so at least 121 bits
// of the remainder are right), then r = f x pi/2 to 128 bits. sin or cos of r on |r| <= pi/4 is a
// Taylor polynomial (truncation below 2^-76 relative) evaluated in long double around the high
// part. Error: below 1.1 ulp by analysis. Measured against the sine worked out to 320 bits on 10^6
// random arguments over the whole range: at most 0.79 ulp, and 98.5 % (day values times chart
// frequencies) to 98.9 % (random exponents) of results correctly rounded; glibc's sinl reached
// 1.43 ulp on the same arguments, and the two never differ by more than 1 ulp.
//
// Runs at the x87 unit's full precision whatever the calling thread has set (ExtendedPrecision).
long double chartSine(long double a);

// sin and cos of x in double precision for |x| <= FastSineLimit, each within FastSineError of the
// true value; both NaN for any other x, NaN included. No library call and no branch on the data
// but the domain and the quadrant, so loops can use it.
struct SinCos
{
    double sin;
    double cos;
};
SinCos fastSinCos(double x);

inline constexpr double FastSineLimit = 0x1p30;
// Reduction with pi/2 in three parts (the first two products exact while |x| < 2^30) leaves r
// within 2u of x - n pi/2 (u = 2^-53); truncating the series costs below u/2 and evaluating it
// below 3u. Stated with room: 8u.
inline constexpr double FastSineError = 0x1p-50;

} // namespace kelvara
