/*
 * Checks the texts and dates the chart gives for a scroll position, a cursor position and a day of
 * the cycles, mostly from tables worked by hand. A cursor column is measured from the origin,
 * divided by the day step and shifted by the scroll to give a date. The columns that share a day
 * are checked against those same cursor dates, so the two calculations have to change together.
 */
#include "chart/readout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace kelvara {
namespace {

TEST(Sign, OfRealNumbers)
{
    EXPECT_EQ(sign(3.0), 1);
    EXPECT_EQ(sign(-0.5), -1);
    EXPECT_EQ(sign(0.0), 0);
    EXPECT_EQ(sign(-0.0), 0);
}

TEST(ScrollReadout, HintAndCaption)
{
    struct Case
    {
        int position;
        const char *hint;
        const char *caption;
    };
    const Case cases[] = {
        {1, "1", "1 days after current date"},       {-1, "-1", "1 days before current date"},
        {5, "5", "5 days after current date"},       {0, "0", "Current date"},
        {100, "100", "100 days after current date"}, {-100, "-100", "100 days before current date"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(scrollHint(c.position), c.hint);
        EXPECT_EQ(scrollCaption(c.position), c.caption);
    }
}

TEST(CursorReadout, CountsDaysFromTheCentreColumn)
{
    // DayStep 6 on the 745-pixel chart; the date as days from the centre date.
    constexpr int OriginX = 372;
    const DateTime current = 46371.75; // the time of day plays no part
    const DayNumber centre = toTimeStamp(current).Date;
    struct Case
    {
        int dx;
        int scroll;
        const char *distance;
        int days;
    };
    // Left of the origin the distance drops the fraction, while the date goes one day further
    // back: dx -6 reads "1 days before" but its date is -1 - 1 = -2. The scroll moves only the
    // date, so dx -12 at scroll -100 still reads 2 days and lands on -2 - 1 - 100 = -103.
    const Case cases[] = {
        {0, 0, "0 days before", 0},    {5, 0, "0 days after", 0},    {6, 0, "1 days after", 1},
        {-1, 0, "0 days before", -1},  {-6, 0, "1 days before", -2}, {-11, 0, "1 days before", -2},
        {-12, 0, "2 days before", -3}, {12, 10, "2 days after", 12}, {-12, -100, "2 days before", -103},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dx);
        const CursorReadout r = cursorReadout(OriginX + c.dx, 40, OriginX, 6, c.scroll, current);
        EXPECT_EQ(r.position, std::to_string(OriginX + c.dx) + ",40");
        EXPECT_EQ(r.distance, c.distance);
        ASSERT_TRUE(r.hasDate);
        EXPECT_EQ(toTimeStamp(r.date).Date, centre + c.days);
    }
}

// Every column of a day's run reads that day, and the columns just outside it read another.
TEST(DayColumns, MatchTheDatesTheCursorReads)
{
    const DateTime current = 46371.5;
    for (const int dayStep : {6, 7, 66}) {
        for (int x = 0; x < 745; ++x) {
            // Runs are not all one day step long: at step 6 the run just left of the origin is 367
            // to 371, because column 372 already reads the centre day.
            const DayColumns run = dayColumns(x, 372, dayStep);
            const auto dateAt = [&](std::int64_t column) {
                return toTimeStamp(cursorReadout(int(column), 10, 372, dayStep, 3, current).date).Date;
            };
            ASSERT_LE(run.first, x) << "x " << x << ", day step " << dayStep;
            ASSERT_GE(run.last, x) << "x " << x << ", day step " << dayStep;
            for (std::int64_t c = run.first; c <= run.last; ++c)
                ASSERT_EQ(dateAt(c), dateAt(x)) << "column " << c << ", x " << x << ", day step " << dayStep;
            // At the image's edges these neighbours lie outside it: at step 6, column 0 belongs to
            // the run -5 to 0, so column -6 is read here.
            ASSERT_NE(dateAt(run.first - 1), dateAt(x)) << "x " << x << ", day step " << dayStep;
            ASSERT_NE(dateAt(run.last + 1), dateAt(x)) << "x " << x << ", day step " << dayStep;
        }
    }
}

TEST(CursorReadout, EdgesOfTheImageAndBeyond)
{
    const CursorReadout corner = cursorReadout(0, 0, 372, 6, 0, 100.0);
    EXPECT_EQ(corner.position, "0,0");
    EXPECT_EQ(corner.distance, "62 days before");
    EXPECT_EQ(toTimeStamp(corner.date).Date, toTimeStamp(100.0).Date - 63);

    // Positions outside the image are not clamped: -30 - 372 = -402 columns, or 67 days, with the
    // date one day further back.
    const CursorReadout dragged = cursorReadout(-30, -4, 372, 6, 0, 100.0);
    EXPECT_EQ(dragged.position, "-30,-4");
    EXPECT_EQ(dragged.distance, "67 days before");
    EXPECT_EQ(toTimeStamp(dragged.date).Date, toTimeStamp(100.0).Date - 68);
}

TEST(CursorReadout, BeforeTheFirstRedrawShowsOnlyThePosition)
{
    // With a day step of 0 there is nothing to divide by, so callers must look at hasDate before
    // using the date.
    const CursorReadout r = cursorReadout(10, 20, 0, 0, 0, 100.0);
    EXPECT_EQ(r.position, "10,20");
    EXPECT_EQ(r.distance, "");
    EXPECT_FALSE(r.hasDate);
}

// Periods of 4 and 2 days put the cycles on exact quarter turns, so every percentage and every
// direction is known by hand; at a peak or a trough the direction is the one the curve goes on.
TEST(CycleReading, PercentagesAndDirections)
{
    ChartState state;
    state.PhysicalOmega = std::numbers::pi / 2;
    state.EmotionalOmega = std::numbers::pi;
    state.IntellectualOmega = 2 * std::numbers::pi / 3;
    struct Case
    {
        std::int64_t day;
        const char *reading;
    };
    // The sum's direction follows the added slopes: on day 3 they are 0, -pi and 2 pi / 3, about
    // -1.05 together, so it falls although two of its cycles rise.
    const Case cases[] = {
        {0, "physical 0 % rising, emotional 0 % rising, intellectual 0 % rising, sum 0 % rising"},
        {1, "physical +100 % falling, emotional 0 % falling, intellectual +87 % falling, sum +187 % falling"},
        {3, "physical -100 % rising, emotional 0 % falling, intellectual 0 % rising, sum -100 % falling"},
        {-1, "physical -100 % rising, emotional 0 % falling, intellectual -87 % falling, sum -187 % falling"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cycleReading(state, c.day), c.reading) << "day " << c.day;
}

TEST(CycleReading, UnknownFrequency)
{
    ChartState state;
    state.PhysicalOmega = std::numbers::pi / 2;
    state.EmotionalOmega = std::numeric_limits<double>::infinity();
    state.IntellectualOmega = std::numbers::pi / 2;
    EXPECT_EQ(cycleReading(state, 1),
              "physical +100 % falling, emotional unknown, intellectual +100 % falling, sum unknown");
}

} // namespace
} // namespace kelvara
