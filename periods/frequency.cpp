#include "periods/frequency.h"

#include "base/error.h"
#include "base/extendedprecision.h"

#include <cmath>

namespace kelvara {

double frequencyOfPeriod(double period)
{
    if (period == 0)
        throw Error(messages::FloatingPointDivisionByZero);
    double frequency = 0;
    {
        // Through volatile memory, so that the division stays between the precision switches.
        const ExtendedPrecision precision;
        const volatile long double divisor = period;
        const volatile double quotient = 6.2832L / divisor;
        frequency = quotient;
    }
    if (std::isinf(frequency) && std::isfinite(period))
        throw Error(messages::FloatingPointOverflow);
    return frequency;
}

} // namespace kelvara
