/*
 * Checks how a period text of two whole digits, a separator and four fraction digits becomes a
 * double. One test walks through all 1,000,000 digit texts, a table covers blanks, signs and bad
 * characters, and the last test ties the default texts to their compiled constants.
 */
#include "periods/frequency.h"
#include "periods/mymasktoreal.h"

#include "base/error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace kelvara {
namespace {

TEST(Mymasktoreal, GivesTheNearestDoubleForEveryFullFieldText)
{
    char text[16];
    for (int whole = 0; whole <= 99; ++whole) {
        for (int fraction = 0; fraction <= 9999; ++fraction) {
            std::snprintf(text, sizeof text, "%02d.%04d", whole, fraction);
            // strtod rounds the decimal W.FFFF correctly: the double nearest to W + F/10000.
            ASSERT_EQ(mymasktoreal(text), std::strtod(text, nullptr)) << text;
        }
    }
}

// value counts only when reads is true; otherwise the text must raise Error.
struct ReadingCase
{
    const char *situation;
    const char *text;
    bool reads;
    double value;
};

TEST(Mymasktoreal, ReadsEachPartAsAWholeNumber)
{
    // The two parts are read separately and then added, so "-1.0002" gives -1 + 2/10000 = -0.9998.
    // Blanks may lead a part, but one after a digit or a sign makes it unreadable.
    const ReadingCase cases[] = {
        {"digits only", "23.6884", true, 23.6884},
        {"blank before the whole digit", " 5.0000", true, 5},
        {"blanks before the fraction digit", "23.   5", true, 23.0005},
        {"separator not looked at", "23x6884", true, 23.6884},
        {"plus sign", "+5.+001", true, 5.0001},
        {"minus sign", "-1.0002", true, -0.9998},
        {"blank after the whole digit", "5 .0000", false, 0},
        {"whole part all blank", "  .0000", false, 0},
        {"blank after a fraction digit", "23.5   ", false, 0},
        {"blank between fraction digits", "23.5 55", false, 0},
        {"fraction all blank", "23.    ", false, 0},
        {"sign without digits", " -.0000", false, 0},
        {"blank between sign and digit", "- 1.0000", false, 0},
        {"letter", "2a.0000", false, 0},
        {"empty text", "", false, 0},
    };
    for (const ReadingCase &c : cases) {
        SCOPED_TRACE(c.situation);
        if (c.reads)
            EXPECT_EQ(mymasktoreal(c.text), c.value);
        else
            EXPECT_THROW(mymasktoreal(c.text), Error);
    }
}

// The defaults' days are worked out from their texts when the program is compiled; the dialog must
// read the texts as the same numbers.
TEST(Mymasktoreal, ReadsTheDefaultPeriodsAsTheirDays)
{
    EXPECT_EQ(mymasktoreal(DefaultPhysicalPeriodText), DefaultPhysicalPeriod);
    EXPECT_EQ(mymasktoreal(DefaultEmotionalPeriodText), DefaultEmotionalPeriod);
    EXPECT_EQ(mymasktoreal(DefaultIntellectualPeriodText), DefaultIntellectualPeriod);
    // This literal anchors the constant, since the checks above would still pass if a text and its
    // constant changed together.
    EXPECT_EQ(DefaultPhysicalPeriod, 23.6884);
}

} // namespace
} // namespace kelvara
