/*
 * Reads a period field by position: part() cuts out the two digit groups, wholeNumber() checks and
 * converts them, and extendedSum() joins them with one rounding to double.
 */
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
    // A part that is empty, all blanks or a lone sign ends up here.
    if (i == part.size())
        throw Error(formatMessage(messages::NotAWholeNumber, {part}));
    long long value = 0;
    for (; i < part.size(); ++i) {
        if (part[i] < '0' || part[i] > '9')
            throw Error(formatMessage(messages::NotAWholeNumber, {part}));
        // Cannot overflow, since the callers pass at most 4 characters.
        value = value * 10 + (part[i] - '0');
    }
    return negative ? -value : value;
}

// Characters [first, first + count) of the text, or as many of them as it has.
std::string_view part(std::string_view text, std::size_t first, std::size_t count)
{
    // substr() throws when first lies past the end, so a short text yields an empty part, which
    // wholeNumber() refuses with an Error.
    return first < text.size() ? text.substr(first, count) : std::string_view();
}

double extendedSum(long long whole, long long fraction)
{
    return static_cast<double>(static_cast<long double>(whole) + static_cast<long double>(fraction) / 10000.0L);
}

} // namespace

double mymasktoreal(std::string_view text)
{
    const long long whole = wholeNumber(part(text, 0, 2));
    const long long fraction = wholeNumber(part(text, 3, 4));
    return inExtendedPrecision(extendedSum, whole, fraction);
}

} // namespace kelvara
