#include "periods/frequency.h"

#include "base/error.h"

#include <cmath>

namespace kelvara {

double frequencyOfPeriod(double period)
{
    if (period == 0)
        throw Error(messages::FloatingPointDivisionByZero);
    const long double quotient = 6.2832L / period;
    const double frequency = static_cast<double>(quotient);
    if (std::isinf(frequency) && std::isfinite(period))
        throw Error(messages::FloatingPointOverflow);
    return frequency;
}

} // namespace kelvara
