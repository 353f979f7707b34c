#pragma once

#include <string_view>

namespace kelvara {

// Reads a period field's text "WW.FFFF" (7 characters, a blank for each empty digit position) as
// W + F / 10000, with W from characters 1-2 and F from characters 4-7; character 3 is not looked
// at. Each part is a decimal whole number: blanks before it are skipped, then an optional "+" or
// "-", then one or more digits up to the end of the part. A part with no digit, or with a blank
// after a digit, throws kelvara::Error. The sum is formed in extended precision and rounded to
// double, which gives the double nearest to the decimal W + F/10000 for every field text.
double mymasktoreal(std::string_view text);

} // namespace kelvara
