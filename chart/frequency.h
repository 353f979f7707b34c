#pragma once

namespace kelvara {

// The cycle periods, in days, that the period dialog offers as its defaults.
inline constexpr double DefaultPhysicalPeriod = 23.6884;
inline constexpr double DefaultEmotionalPeriod = 28.4261;
inline constexpr double DefaultIntellectualPeriod = 33.1638;

// The angular frequency of a cycle of `period` days: 6.2832 (as written, not 2 pi) divided by the
// period in extended precision, rounded to double. Throws Error("Floating point division by zero")
// for a period of 0 and Error("Floating point overflow") when the quotient exceeds a double.
double frequencyOfPeriod(double period);

} // namespace kelvara
