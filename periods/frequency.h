#pragma once

#include <string_view>

namespace kelvara {

// The cycle periods that the period dialog offers as its defaults, as its fields show them.
inline constexpr std::string_view DefaultPhysicalPeriodText = "23.6884";
inline constexpr std::string_view DefaultEmotionalPeriodText = "28.4261";
inline constexpr std::string_view DefaultIntellectualPeriodText = "33.1638";

// A field text "WW.FFFF" of digits only as the days it reads as: W + F / 10000 in extended precision,
// rounded to double, as the dialog reads it.
consteval double periodOfText(std::string_view text)
{
    const auto digits = [&](std::size_t first, std::size_t count) {
        long long value = 0;
        for (std::size_t i = first; i < first + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                throw "not a digit"; // stops the compilation
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (text.size() != 7 || text[2] != '.')
        throw "not a period field's text";
    return static_cast<double>(static_cast<long double>(digits(0, 2))
                               + static_cast<long double>(digits(3, 4)) / 10000.0L);
}

// The same defaults in days.
inline constexpr double DefaultPhysicalPeriod = periodOfText(DefaultPhysicalPeriodText);
inline constexpr double DefaultEmotionalPeriod = periodOfText(DefaultEmotionalPeriodText);
inline constexpr double DefaultIntellectualPeriod = periodOfText(DefaultIntellectualPeriodText);

// The angular frequency of a cycle of `period` days: 6.2832 (as written, not 2 pi) divided by the
// period in extended precision, rounded to double. Throws Error("Floating point division by zero")
// for a period of 0 and Error("Floating point overflow") when the quotient exceeds a double.
double frequencyOfPeriod(double period);

} // namespace kelvara
