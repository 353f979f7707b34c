#include "chart/sine.h"
#include "tests/support/x87control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace kelvara {
namespace {

// One unit in the last place of an extended value (of the smallest subnormal at 0).
long double ulpOf(long double v)
{
    int exponent = 0;
    std::frexp(v, &exponent);
    return std::max(std::ldexp(1.0L, exponent - 64), 0x1p-16445L);
}

long double ulpsApart(long double value, long double reference)
{
    return std::fabs(value - reference) / ulpOf(reference);
}

// Arguments that test the reduction hardest: among all below 2^63, the closest to multiples of
// pi/2 (within 2^-66 to 2^-69 of one, in units of pi/2), and a few plain ones; with their sines
// correctly rounded, worked out to 3000 bits. Every build must come within one unit of each.
TEST(ChartSine, HardArgumentsOnEveryBuild)
{
    struct Case
    {
        long double argument, sine;
    };
    const Case cases[] = {
        {0xFB3AB09A4BA1D149P-15L, -0x8000000000000000P-63L},  {0x8CFA9DCCAE6CF42CP-54L, -0x8000000000000000P-63L},
        {0x92EBC57F85963E64P-3L, -0x8000000000000000P-63L},   {0xFB3AB09A4BA1D149P-14L, 0xDDE293C6704A0EC2P-131L},
        {0x8CFA9DCCAE6CF42CP-53L, -0xDCBCE5E4B5396AF8P-130L}, {0x9A09018F04F2C2D4P-33L, 0xD6CBE4558032B85BP-129L},
        {0xC3502AAAAAAAAAABP-47L, -0x961EE5D56CAC71DBP-65L}, // near 10^5
        {0xFFFFFFFFFFFFFFFEP-1L, 0x87C40D5054D10B26P-64L},   // the largest argument that counts
        {0x8000000000000800P-1L, -0x94CE57A7BDEDF932P-64L},   {0x8000000000000000P-63L, 0xD76AA47848677021P-64L}, // 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<double>(c.argument));
        EXPECT_LE(ulpsApart(chartSine(c.argument), c.sine), 1.0L);
        EXPECT_LE(ulpsApart(chartSine(-c.argument), -c.sine), 1.0L);
    }
}

TEST(ChartSine, EdgesOfItsDomain)
{
    EXPECT_EQ(chartSine(0x1p63L), 0.0L);
    EXPECT_EQ(chartSine(-0x1p63L), 0.0L);
    EXPECT_EQ(chartSine(0x1p70L), 0.0L);
    EXPECT_EQ(chartSine(INFINITY), 0.0L);
    EXPECT_EQ(chartSine(NAN), 0.0L);
    EXPECT_NE(chartSine(0x1p63L - 1), 0.0L);

    // Zeros keep their sign; tiny and subnormal arguments are their own sine.
    EXPECT_FALSE(std::signbit(chartSine(0.0L)));
    EXPECT_TRUE(std::signbit(chartSine(-0.0L)));
    for (long double tiny : {0x1p-16445L, -0x1p-16400L, 0x1p-16382L, 0x1.8p-40L})
        EXPECT_EQ(chartSine(tiny), tiny);
}

// Against glibc's sinl, which also reduces exactly. Measured: never more than 1 ulp apart, over
// random chart arguments, every binade from the subnormals up to 2^63, and the extended values
// next to multiples of pi/2 up to 2^63.
TEST(ChartSine, WithinOneUlpOfTheGnuLibrary)
{
#ifndef __GLIBC__
    GTEST_SKIP() << "the comparison is with glibc's sinl";
#else
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<long double> arguments;
    for (int n = 0; n < 100000; ++n) // day values up to 10^6 times frequencies up to 1
        arguments.push_back(static_cast<long double>(unit(random)) * 1e6L);
    for (int n = 0; n < 100000; ++n) { // full 64-bit significands, exponents -16445 ... 62
        const int exponent = -16445 + int(random() % 16508);
        arguments.push_back(std::ldexp(static_cast<long double>(random() | 1ull << 63), exponent - 63));
    }
    // pi/2 as a sum of two extended values; k (pi/2) rounded, and its neighbours.
    constexpr long double HalfPiHigh = 0xC90FDAA22168C235P-63L, HalfPiLow = -0xECE675D1FC8F8CBBP-129L;
    for (int n = 0; n < 40000; ++n) {
        const auto k = static_cast<long double>(random() >> (random() % 64));
        long double x = k * HalfPiHigh + k * HalfPiLow;
        for (int step = 0; step < 3 && x < 0x1p63L; ++step, x = std::nextafter(x, 0x1p64L))
            arguments.push_back(x);
    }

    long double worst = 0;
    long double worstArgument = 0;
    for (long double x : arguments) {
        for (long double a : {x, -x}) {
            const long double error = ulpsApart(chartSine(a), sinl(a));
            if (error > worst) {
                worst = error;
                worstArgument = a;
            }
        }
    }
    EXPECT_LE(worst, 1.0L) << "at " << static_cast<double>(worstArgument);
#endif
}

// A thread at 53-bit x87 precision (a new thread on Windows) gets the same bits, and keeps its own
// setting afterwards.
TEST(ChartSine, SameBitsAtTheThreadsLowerPrecision)
{
    std::mt19937_64 random(17);
    std::vector<long double> arguments, sines;
    for (int n = 0; n < 2000; ++n) {
        arguments.push_back(std::ldexp(static_cast<long double>(random() | 1ull << 63), int(random() % 120) - 120));
        sines.push_back(chartSine(arguments.back()));
    }
    const DoublePrecisionThread lowered;
    ASSERT_EQ(DoublePrecisionThread::precisionControl(), 2u);
    volatile long double one = 1, tiny = 0x1p-60L;
    ASSERT_EQ(one + tiny, one); // the lowered setting does round long double sums to 53 bits
    for (std::size_t n = 0; n < arguments.size(); ++n)
        ASSERT_EQ(chartSine(arguments[n]), sines[n]) << static_cast<double>(arguments[n]);
    EXPECT_EQ(DoublePrecisionThread::precisionControl(), 2u);
}

// The double-precision sine and cosine stay within their stated bound of the extended sine.
TEST(FastSinCos, WithinItsErrorBound)
{
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    constexpr long double HalfPi = 0xC90FDAA22168C235P-63L;
    double worstSine = 0, worstCosine = 0;
    for (int n = 0; n < 200000; ++n) {
        const double x = std::ldexp(unit(random), int(random() % 31)); // up to FastSineLimit
        const SinCos sc = fastSinCos(x);
        worstSine = std::max(worstSine, double(std::fabs(sc.sin - chartSine(x))));
        // cos x = sin(x + pi/2); below 2^8 the extended sum is within 2^-56 of exact.
        const double small = std::ldexp(x, -22);
        worstCosine = std::max(worstCosine,
                               double(std::fabs(fastSinCos(small).cos - chartSine(small + HalfPi)) - 0x1p-56L));
    }
    EXPECT_LE(worstSine, FastSineError);
    EXPECT_LE(worstCosine, FastSineError);
    EXPECT_GT(worstSine, 0.0); // the comparison does see rounding
}

TEST(FastSinCos, NotANumberOutsideItsDomain)
{
    for (double x : {std::nextafter(FastSineLimit, INFINITY), -0x1p31, 1e300, double(INFINITY), double(NAN)}) {
        SCOPED_TRACE(x);
        const SinCos sc = fastSinCos(x);
        EXPECT_TRUE(std::isnan(sc.sin));
        EXPECT_TRUE(std::isnan(sc.cos));
    }
    EXPECT_FALSE(std::isnan(fastSinCos(FastSineLimit).sin));
    EXPECT_FALSE(std::isnan(fastSinCos(-FastSineLimit).cos));
}

} // namespace
} // namespace kelvara
