/*
 * Divides 6.2832 by a cycle's period in extended precision and reports a zero period or an
 * overflowing quotient as an Error.
 */
#include "periods/frequency.h"

#include "base/error.h"
#include "base/extendedprecision.h"

#include <cmath>

namespace kelvara {

namespace {

double extendedQuotient(double period)
{
    return static_cast<double>(6.2832L / static_cast<long double>(period));
}

} // namespace

double frequencyOfPeriod(double period)
{
    if (period == 0)
        throw Error(messages::FloatingPointDivisionByZero);
    const double frequency = inExtendedPrecision(extendedQuotient, period);
    // A tiny period such as 1e-310 gives about 6e310, beyond a double.
    if (std::isinf(frequency) && std::isfinite(period))
        throw Error(messages::FloatingPointOverflow);
    return frequency;
}

} // namespace kelvara
