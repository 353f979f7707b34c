#include "chart/renderer.h"
#include "platform/core/error.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelvara {
namespace {

constexpr int Width = 745;
constexpr int Height = 513;

// Colours apart from the fixed white axes and grey grid, so every pixel tells what painted it.
ChartColors distinctColors()
{
    ChartColors colors;
    colors.background = rgb(0, 0, 128);
    colors.physical = rgb(255, 255, 0);
    colors.emotional = rgb(255, 0, 0);
    colors.intellectual = rgb(0, 255, 0);
    colors.summary = rgb(255, 0, 255);
    return colors;
}

struct Chart
{
    ChartState state;
    ChartControls controls;
    Canvas canvas{Width, Height};
    ChartRenderer renderer;

    explicit Chart(int dayWidth = 2, int unitHeight = 22, int scroll = 0)
    {
        state.OriginX = Width / 2;
        state.OriginY = Height / 2;
        state.PhysicalOmega = 0.2652437479947991;
        state.EmotionalOmega = 0.221036301145778;
        state.IntellectualOmega = 0.18945959148227887;
        controls.startDate = 32257.718473125;
        controls.currentDate = 46371.25;
        controls.dayWidthPosition = dayWidth;
        controls.unitHeightPosition = unitHeight;
        controls.scrollPosition = scroll;
        controls.colors = distinctColors();
    }
    void redraw() { renderer.redraw(state, controls, canvas); }
    bool isCurveColor(Color c) const
    {
        const ChartColors &k = controls.colors;
        return c == k.physical || c == k.emotional || c == k.intellectual || c == k.summary;
    }
};

TEST(Renderer, CurvesRunOverWholeDaysOnEitherSide)
{
    struct Case
    {
        int dayStep, k, first, last;
    };
    const Case cases[] = {{6, 62, 0, 744},  {9, 41, 3, 741},  {12, 31, 0, 744}, {30, 12, 12, 732},
                          {54, 6, 48, 696}, {63, 5, 57, 687}, {66, 5, 42, 702}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dayStep);
        Chart chart(c.dayStep / 3);
        chart.redraw();
        EXPECT_EQ(chart.state.OriginX / chart.state.DayStep, c.k);
        // The pen ends on the summary's last vertex; the summary's first segment paints its start.
        EXPECT_EQ(chart.canvas.penPos().x, c.last);
        bool startPainted = false;
        for (int y = 0; y < Height; ++y)
            startPainted |= chart.canvas.pixel(c.first, y) == chart.controls.colors.summary;
        EXPECT_TRUE(startPainted);
        for (int x = 0; x < c.first; ++x)
            for (int y = 0; y < Height; ++y)
                ASSERT_FALSE(chart.isCurveColor(chart.canvas.pixel(x, y))) << x << "," << y;
    }
}

TEST(Renderer, OutlinesTheBackgroundWithThePreviousSummaryColour)
{
    Chart chart;
    chart.redraw();
    EXPECT_EQ(chart.canvas.pixel(1, 1), colors::Black); // the canvas's initial pen
    EXPECT_EQ(chart.canvas.pixel(100, Height - 1), colors::Black);

    const Color first = chart.controls.colors.summary;
    chart.controls.colors.summary = rgb(0, 255, 255);
    chart.redraw();
    EXPECT_EQ(chart.canvas.pixel(1, 1), first); // the new colour draws the sum, not yet the outline
    chart.redraw();
    EXPECT_EQ(chart.canvas.pixel(1, 1), rgb(0, 255, 255));
    EXPECT_EQ(chart.canvas.pixel(100, Height - 1), rgb(0, 255, 255));
    EXPECT_EQ(chart.canvas.penColor(), rgb(0, 255, 255));
    EXPECT_EQ(chart.canvas.penWidth(), 1);
    EXPECT_EQ(chart.canvas.brushColor(), chart.controls.colors.background);
}

TEST(Renderer, NeverRepaintsColumnZeroOrRowZeroWithTheBackground)
{
    Chart chart(22); // DayStep 66: no curve reaches column 0
    chart.redraw();
    chart.redraw();
    for (int x = 0; x < Width; ++x) {
        if (x == 371 || x == 372) // the two-pixel vertical axis reaches row 0
            continue;
        ASSERT_EQ(chart.canvas.pixel(x, 0), colors::White) << x;
    }
    for (int y = 0; y < Height; ++y) {
        if (y == 255 || y == 256) // and the horizontal one column 0
            continue;
        ASSERT_EQ(chart.canvas.pixel(0, y), colors::White) << y;
    }
}

TEST(Renderer, NonFiniteFrequencyStopsAtItsCurve)
{
    Chart chart;
    chart.state.EmotionalOmega = std::numeric_limits<double>::quiet_NaN();
    try {
        chart.redraw();
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    int physical = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const Color c = chart.canvas.pixel(x, y);
            physical += c == chart.controls.colors.physical;
            ASSERT_NE(c, chart.controls.colors.emotional);
            ASSERT_NE(c, chart.controls.colors.intellectual);
            ASSERT_NE(c, chart.controls.colors.summary);
        }
    EXPECT_GT(physical, 700);
    EXPECT_EQ(chart.canvas.penColor(), chart.controls.colors.emotional);
}

TEST(Renderer, OriginAtTheCornerDrawsSingleVertexCurves)
{
    Chart chart;
    chart.state.OriginX = 0;
    chart.state.OriginY = 0;
    chart.redraw();
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            ASSERT_FALSE(chart.isCurveColor(chart.canvas.pixel(x, y)));
    EXPECT_EQ(chart.canvas.pixel(6, 100), colors::Gray); // the grid still covers the image
    EXPECT_EQ(chart.canvas.pixel(100, 66), colors::Gray);
}

// The whole chart against an expectation built from the layout rules alone: every pixel is either
// what background, outline, axes and grid make it, or a curve colour within the curves' extent; and
// every vertex of the summary shows the summary colour.
TEST(Renderer, WholeChartMatchesItsLayout)
{
    for (int dayWidth : {2, 7, 22}) {
        SCOPED_TRACE(dayWidth);
        Chart chart(dayWidth, 14, -37);
        chart.redraw();
        chart.redraw(); // the outline now has the summary colour
        const ChartState &s = chart.state;
        const int D = s.DayStep, U = s.UnitHeight, k = s.OriginX / D;
        const ChartColors &colors = chart.controls.colors;

        auto layoutColor = [&](int x, int y) -> Color {
            if ((x - s.OriginX) % D == 0)
                return colors::Gray;
            if (y != s.OriginY && (y - s.OriginY) % U == 0)
                return colors::Gray;
            if (x == s.OriginX - 1 || y == s.OriginY || y == s.OriginY - 1)
                return colors::White;
            if (x == 1 || y == 1 || x == Width - 1 || y == Height - 1)
                return colors.summary;
            return colors.background;
        };
        for (int y = 1; y < Height; ++y) {
            for (int x = 1; x < Width; ++x) {
                const Color c = chart.canvas.pixel(x, y);
                if (c == layoutColor(x, y))
                    continue;
                ASSERT_TRUE(chart.isCurveColor(c)) << x << "," << y;
                ASSERT_TRUE(x >= s.OriginX - k * D && x <= s.OriginX + k * D + 1) << x;
                ASSERT_TRUE(y >= s.OriginY - 3 * U && y <= s.OriginY + 3 * U) << y;
            }
        }
        const std::int32_t d = dayDifference(s);
        for (int i = -k * D; i < k * D; ++i)
            ASSERT_EQ(chart.canvas.pixel(s.OriginX + i, summaryRow(s, d, i)), colors.summary) << i;
    }
}

TEST(Line, DrawsOneSegmentAndKeepsThePenPosition)
{
    Canvas canvas(5, 5);
    canvas.moveTo(4, 4);
    Line(0, 2, 3, 2, canvas);
    EXPECT_EQ(canvas.penPos(), (Point{4, 4}));
    EXPECT_EQ(canvas.pixel(0, 2), colors::Black);
    EXPECT_EQ(canvas.pixel(2, 2), colors::Black);
    EXPECT_EQ(canvas.pixel(3, 2), colors::White);
}

} // namespace
} // namespace kelvara
