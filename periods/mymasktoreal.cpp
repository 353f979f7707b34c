#include "periods/mymasktoreal.h"

#include "base/error.h"
#include "base/extendedprecision.h"

#include <string>

namespace kelvara {

namespace {

long long wholeNumber(std::string_view part)
{
    std::size_t i = 0;
    while (i < part.size() && part[i] == ' ')
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-'))
        negative = part[i++] == '-';
    if (i == part.size())
        throw Error(formatMessage(messages::NotAWholeNumber, {part}));
    long long value = 0;
    for (; i < part.size(); ++i) {
        if (part[i] < '0' || part[i] > '9')
            throw Error(formatMessage(messages::NotAWholeNumber, {part}));
        value = value * 10 + (part[i] - '0');
    }
    return negative ? -value : value;
}

// Characters [first, first + count) of the text, or as many of them as it has.
std::string_view part(std::string_view text, std::size_t first, std::size_t count)
{
    return first < text.size() ? text.substr(first, count) : std::string_view();
}

} // namespace

double mymasktoreal(std::string_view text)
{
    const long long whole = wholeNumber(part(text, 0, 2));
    const long long fraction = wholeNumber(part(text, 3, 4));
    // Through volatile memory, so that the arithmetic stays between the precision switches.
    const ExtendedPrecision precision;
    const volatile long double wholePart = static_cast<long double>(whole);
    const volatile long double fractionPart = static_cast<long double>(fraction);
    const volatile double sum = wholePart + fractionPart / 10000.0L;
    return sum;
}

} // namespace kelvara
