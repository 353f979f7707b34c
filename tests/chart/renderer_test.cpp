/*
 * Checks the pixels and the drawing state that a chart redraw leaves on a canvas. Some tests look
 * at single rules, such as the extent of the curves, the outline's colour or the stop at a bad
 * frequency; others compare the whole image, once with a formula for the layout and once with a
 * plain redraw made of canvas primitives. Pen, brush and pixels stay on the canvas between
 * redraws, so several tests draw twice to see what the first pass hands to the second.
 */
#include "base/error.h"
#include "chart/renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace kelvara {
namespace {

// Both sizes are odd, so halving them puts the origin at (372, 256) with equally many columns and
// rows on either side.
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

// One chart with all that a redraw needs. Canvas and renderer live as long as the struct, so a
// second redraw meets the pen and pixels of the first. Tests may change the state or controls
// between construction and redraw.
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
        // The colours are read from the controls at the time of the call, so pixels drawn before a
        // colour change may no longer count as curve pixels.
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
    // k is 372 / dayStep rounded down, and the curve runs from 372 - k * dayStep to 372 + k *
    // dayStep. For step 9 that is 41 days or 369 columns, hence 3 to 741.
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
        // The whole column is searched because the row is not worked out here; the summary is
        // drawn last, so no other curve can hide its start.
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
    // The outline is drawn before any pen is chosen, so it takes whatever pen the canvas holds.
    // Both sampled pixels are clear of the grid: 1 - 372 = -371 is not a multiple of 6, nor is 1 -
    // 256 = -255 of 66.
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
    // The curves cannot reach row 0 either: the sum rises at most 3 * 66 = 198 rows above row 256.
    // The white expected below is that of the fresh canvas.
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
    // The emotional curve is second in drawing order, so the physical one is finished by then and
    // the other two must leave no pixel.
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
    // The physical curve crosses 744 columns and nothing is drawn over it afterwards, so 700
    // leaves some margin.
    EXPECT_GT(physical, 700);
    // The pen already has the emotional colour when the error comes, which places the failure
    // after the colour change and before the first segment.
    EXPECT_EQ(chart.canvas.penColor(), chart.controls.colors.emotional);
}

TEST(Renderer, OriginAtTheCornerDrawsSingleVertexCurves)
{
    Chart chart;
    // With OriginX 0 there are 0 / 6 = 0 whole days, so each curve starts and ends on one vertex,
    // and a segment without length paints nothing. The grid is counted from the canvas size
    // instead, so it is still complete.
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

        // The tests run in the reverse of the painting order, so the layer painted last wins:
        // grid, axes, outline, background. The grid has a line on the origin column, which turns
        // the right half of the vertical axis grey and leaves only OriginX - 1 white. It has none
        // on the origin row, so the horizontal axis keeps both its white rows.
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
                // Three sines add up to at most 3 in size, so the sum stays within three unit
                // heights of the axis.
                ASSERT_TRUE(y >= s.OriginY - 3 * U && y <= s.OriginY + 3 * U) << y;
            }
        }
        const std::int32_t d = dayDifference(s);
        // The last vertex is left out because a segment does not paint its end.
        for (int i = -k * D; i < k * D; ++i)
            ASSERT_EQ(chart.canvas.pixel(s.OriginX + i, summaryRow(s, d, i)), colors.summary) << i;
    }
}

// The chart drawn the straightforward way: one canvas primitive after another, with the rows of the
// plain extended computation. A redraw must leave exactly these pixels and this drawing state.
void referenceRedraw(ChartState &s, const ChartControls &controls, Canvas &canvas)
{
    refresh(s, controls);
    const std::int32_t d = dayDifference(s);
    const int W = canvas.width(), H = canvas.height(), D = s.DayStep, U = s.UnitHeight;
    // The pen is deliberately not set before the rectangle: its outline must come out in the
    // colour and width left by the previous drawing.
    canvas.setBrushColor(controls.colors.background);
    canvas.rectangle(1, 1, W, H);
    canvas.setPenColor(colors::White);
    canvas.setPenWidth(2);
    Line(s.OriginX, 1, s.OriginX, H, canvas);
    Line(1, s.OriginY, W, s.OriginY, canvas);
    canvas.setPenColor(colors::Gray);
    canvas.setPenWidth(1);
    // Starting at 0 paints a grey line over the vertical axis, while the rows below start at 1 and
    // spare the horizontal one. W / D steps on each side cover the canvas wherever the origin lies
    // within it; lines that fall outside leave no pixels.
    for (int f = 0; f <= W / D; ++f) {
        Line(s.OriginX + f * D, 1, s.OriginX + f * D, H, canvas);
        Line(s.OriginX - f * D, 1, s.OriginX - f * D, H, canvas);
    }
    for (int r = 1; r <= H / U; ++r) {
        Line(1, s.OriginY + r * U, W, s.OriginY + r * U, canvas);
        Line(1, s.OriginY - r * U, W, s.OriginY - r * U, canvas);
    }
    const int k = s.OriginX / D;
    const auto curve = [&](Color color, const auto &row) {
        canvas.setPenColor(color);
        // OriginX % D equals OriginX - k * D, the column of the first vertex, so the first lineTo
        // has no length and only the later ones paint.
        canvas.moveTo(s.OriginX % D, row(-k * D));
        for (int i = -k * D; i <= k * D; ++i)
            canvas.lineTo(s.OriginX + i, row(i));
    };
    curve(controls.colors.physical, [&](int i) { return cycleRow(s, d, i, s.PhysicalOmega); });
    curve(controls.colors.emotional, [&](int i) { return cycleRow(s, d, i, s.EmotionalOmega); });
    curve(controls.colors.intellectual, [&](int i) { return cycleRow(s, d, i, s.IntellectualOmega); });
    curve(controls.colors.summary, [&](int i) { return summaryRow(s, d, i); });
}

// The redraw against the reference, pixel for pixel, over states that reach every edge of the
// bitmap, near-ties of the rounding, both incoming pen widths for the outline, and a bitmap that
// already holds other pixels; each drawn twice, so the second outline takes the first summary colour.
TEST(Renderer, EqualsTheChartDrawnPrimitiveByPrimitive)
{
    struct Case
    {
        const char *name;
        int width, height, originX, originY;
        int dayWidth, unitHeight, scroll, penWidth;
        bool nearTie;
    };
    // Day width and unit height are multiplied by 3 to give pixels, so day width 43 makes a step
    // of 129, one that no longer fits a signed byte.
    const Case cases[] = {
        {"design size, DayStep 6", Width, Height, 372, 256, 2, 22, 0, 1, false},
        {"design size, DayStep 66, UnitHeight 6", Width, Height, 372, 256, 22, 2, -100, 2, false},
        {"near-ties, DayStep 9", Width, Height, 372, 256, 3, 22, 17, 1, true},
        {"near-ties, DayStep 57, wide pen", Width, Height, 372, 256, 19, 13, -3, 2, true},
        {"curves through the top edge", 200, 120, 100, 8, 4, 22, 5, 1, false},
        {"curves through the bottom edge", 200, 120, 100, 115, 4, 22, 5, 2, false},
        {"curves past the right edge", 97, 61, 90, 30, 2, 5, 1, 1, true},
        {"axes on the left and top edges", 64, 48, 0, 0, 2, 7, 0, 2, false},
        {"axes at column 1 and row 1", 64, 48, 1, 1, 2, 7, 0, 1, false},
        {"vertical axis on columns 0 and 1", 64, 48, 1, 30, 2, 7, 0, 1, false},
        {"axes beyond the right and bottom edges", 64, 48, 65, 49, 2, 7, 0, 1, false},
        {"axes on the last column and row", 64, 48, 63, 47, 2, 7, 0, 2, false},
        {"axes above the top edge", 64, 48, 30, -2, 2, 7, 0, 1, false},
        {"outline bands meet", 3, 3, 1, 1, 2, 2, 0, 2, false},
        {"two by two", 2, 2, 1, 1, 2, 2, 0, 1, false},
        {"one by one", 1, 1, 0, 0, 2, 2, 0, 1, false},
        {"DayStep past the sign bit", 300, 100, 150, 50, 43, 22, 1, 1, false},
    };
    // The seed is fixed so that a failure can be repeated. All cases draw from this one sequence,
    // so adding or moving a case changes the noise and frequencies of those after it.
    std::mt19937 random(17);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChartState state;
        state.OriginX = c.originX;
        state.OriginY = c.originY;
        state.PhysicalOmega = 0.2652437479947991;
        state.EmotionalOmega = 0.221036301145778;
        state.IntellectualOmega = 0.18945959148227887;
        ChartControls controls;
        controls.startDate = 32257.718473125;
        controls.currentDate = 46371.25;
        controls.dayWidthPosition = c.dayWidth;
        controls.unitHeightPosition = c.unitHeight;
        controls.scrollPosition = c.scroll;
        controls.colors = distinctColors();
        if (c.nearTie) {
            // Frequencies that put UnitHeight x sin(w t) within rounding error of a half-integer at
            // some columns; the intellectual cycle cancels the emotional one, so that the summary
            // lies as near a half-integer as the physical cycle.
            ChartState probe = state;
            // The refresh supplies the shift, day step and unit height needed below. It works on a
            // copy, so both redraws still start from a state that has not been refreshed.
            refresh(probe, controls);
            const std::int32_t d = dayDifference(probe);
            for (double *omega : {&state.PhysicalOmega, &state.EmotionalOmega}) {
                const int i = int(random() % 200) - 100;
                const long double t = static_cast<long double>(probe.ShiftPixels + i) / probe.DayStep + d;
                // Solves unitHeight * sin(omega * t) = n + 0.5 for omega at a random column. As n
                // is at most unitHeight - 1, the target stays below 1, for example 65.5 / 66, and
                // asin is defined.
                const long double target = (int(random() % probe.UnitHeight) + 0.5L) / probe.UnitHeight;
                *omega = static_cast<double>(std::asin(target) / t);
            }
            state.IntellectualOmega = -state.EmotionalOmega;
        }

        Canvas expected(c.width, c.height), actual(c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Both canvases get the same noise, so a pixel that only one of the redraws
                // touches shows up as a difference.
                const Color noise = Color(random() & 0xFFFFFF);
                expected.setPixel(x, y, noise);
                actual.setPixel(x, y, noise);
            }
        for (Canvas *canvas : {&expected, &actual}) {
            canvas->setPenColor(rgb(1, 2, 3));
            canvas->setPenWidth(c.penWidth);
            canvas->moveTo(5, 7);
        }
        // Each side refreshes its own copy of the state, so neither can profit from values the
        // other has computed.
        ChartState expectedState = state;
        ChartRenderer renderer;
        // The renderer is kept for both passes, so anything it carries over from the first must
        // still give the right pixels in the second.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass);
            referenceRedraw(expectedState, controls, expected);
            renderer.redraw(state, controls, actual);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
            EXPECT_EQ(actual.penPos(), expected.penPos());
            EXPECT_EQ(actual.penColor(), expected.penColor());
            EXPECT_EQ(actual.penWidth(), expected.penWidth());
            EXPECT_EQ(actual.brushColor(), expected.brushColor());
            // The second pass outlines in the old summary colour and draws the sum in this one.
            // Its outline is one pixel wide in every case, since a redraw ends with pen width 1.
            controls.colors.summary = rgb(0, 128, 255);
        }
    }
}

TEST(Line, DrawsOneSegmentAndKeepsThePenPosition)
{
    Canvas canvas(5, 5);
    canvas.moveTo(4, 4);
    // The segment runs from column 0 up to but not including column 3, and the pen must return to
    // (4, 4) instead of staying at the segment's end.
    Line(0, 2, 3, 2, canvas);
    EXPECT_EQ(canvas.penPos(), (Point{4, 4}));
    EXPECT_EQ(canvas.pixel(0, 2), colors::Black);
    EXPECT_EQ(canvas.pixel(2, 2), colors::Black);
    EXPECT_EQ(canvas.pixel(3, 2), colors::White);
}

} // namespace
} // namespace kelvara
