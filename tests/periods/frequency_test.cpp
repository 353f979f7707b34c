/*
 * Pins frequencyOfPeriod to exact doubles, so that a change in how its division rounds shows up,
 * and checks that a zero period and an overflowing quotient raise Error with different messages.
 */
#include "periods/frequency.h"

#include "base/error.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelvara {
namespace {

TEST(Frequency, DividesTheConstantInExtendedPrecision)
{
    struct Case
    {
        const char *name;
        double period;
        double frequency;
    };
    const Case cases[] = {
        {"default physical period", 23.6884, 0.2652437479947991},
        {"default emotional period", 28.4261, 0.221036301145778},
        {"default intellectual period", 33.1638, 0.18945959148227887},
        // A plain double division gives 62831.999999999993 and 6.0351551243876669 here.
        {"period 00.0001", 0.0001, 62832.0},
        {"period 01.0411", 1.0411, 6.0351551243876678},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // There is no tolerance: 6.2832 / 0.0001 must give 62832 itself, not the double just below
        // it.
        EXPECT_EQ(frequencyOfPeriod(c.period), c.frequency);
    }
}

TEST(Frequency, RaisesTheArithmeticErrors)
{
    for (double zero : {0.0, -0.0}) {
        try {
            frequencyOfPeriod(zero);
            ADD_FAILURE() << "no error for a zero period";
        } catch (const Error &e) {
            EXPECT_STREQ(e.what(), messages::FloatingPointDivisionByZero);
        }
    }
    try {
        // The smallest subnormal is about 4.9e-324, so the quotient is near 1.3e324, past the
        // largest double of about 1.8e308.
        frequencyOfPeriod(std::numeric_limits<double>::denorm_min());
        ADD_FAILURE() << "no error for an overflowing quotient";
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), messages::FloatingPointOverflow);
    }
}

} // namespace
} // namespace kelvara
