/*
 * Checks that an error message gains a full stop only when its last character's code is greater
 * than that of the full stop itself.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(ErrorReport, AddsAFullStopOnlyAfterCharactersAboveIt)
{
    struct Case
    {
        const char *message;
        const char *shown;
    };
    // "5" (0x35) lies above "." (0x2E), "!" (0x21) and the blank (0x20) below; an empty message
    // has no last character and stays empty.
    const Case cases[] = {
        {"Failed to get data for 'tf'", "Failed to get data for 'tf'"}, // "'" lies below "."
        {"Invalid floating point operation", "Invalid floating point operation."},
        {"Already ends.", "Already ends."},
        {"Exclaims!", "Exclaims!"},
        {"Ends in a digit 5", "Ends in a digit 5."},
        {"Path a/", "Path a/."}, // "/" lies just above "."
        {"Ends in a blank ", "Ends in a blank "},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorReportText(c.message), c.shown) << c.message;
}

} // namespace
} // namespace kelvara
