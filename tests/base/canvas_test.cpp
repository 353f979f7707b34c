/*
 * Pins down which pixels the canvas paints and where it leaves the pen. Most tests draw in red on
 * a blue canvas, each call starting where the last left the pen. Line tests compare the whole set
 * of changed pixels, so a stray pixel fails as surely as a missing one, while the rectangle and
 * clipping tests look at single pixels. The column polyline has no table of expected pixels: it is
 * held against the same path drawn line by line, and so relies on the line tests.
 */
#include "base/canvas.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

// Neither colour is the white or black a new canvas starts with, so a fill or pen colour that did
// not take effect shows up.
constexpr Color Ink = rgb(255, 0, 0);
constexpr Color Paper = rgb(0, 0, 128);

using Pixels = std::set<std::pair<int, int>>;

// The pixels of the canvas that are not the paper colour.
Pixels inked(const Canvas &canvas)
{
    // Only pixels inside the bitmap are visited, and brush paint counts as inked too.
    Pixels result;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) != Paper)
                result.insert({x, y});
    return result;
}

Canvas paper(int width, int height)
{
    Canvas canvas(width, height);
    canvas.fill(Paper);
    canvas.setPenColor(Ink);
    return canvas;
}

TEST(Canvas, StartsWhiteWithABlackPenOfWidthOne)
{
    const Canvas canvas(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(canvas.pixel(x, y), colors::White);
    EXPECT_EQ(canvas.penColor(), colors::Black);
    EXPECT_EQ(canvas.penWidth(), 1);
    EXPECT_EQ(canvas.penPos(), (Point{0, 0}));
}

TEST(Canvas, LineToLeavesOutItsEndPoint)
{
    struct Case
    {
        const char *name;
        Point from, to;
        Pixels expected;
    };
    // From (1, 0) to (2, 4) the exact column at row 2 is 1.5. Going down it stays at 1, going back
    // up at 2, so the two directions paint different pixels.
    const Case cases[] = {
        {"rightwards", {1, 1}, {4, 1}, {{1, 1}, {2, 1}, {3, 1}}},
        {"leftwards", {4, 1}, {1, 1}, {{4, 1}, {3, 1}, {2, 1}}},
        {"downwards", {2, 0}, {2, 3}, {{2, 0}, {2, 1}, {2, 2}}},
        {"upwards", {2, 3}, {2, 0}, {{2, 3}, {2, 2}, {2, 1}}},
        {"diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {"steep, a tie kept nearer the start", {1, 0}, {2, 4}, {{1, 0}, {1, 1}, {1, 2}, {2, 3}}},
        {"steep back, a tie kept nearer the start", {2, 4}, {1, 0}, {{2, 4}, {2, 3}, {2, 2}, {1, 1}}},
        {"one step", {3, 3}, {4, 3}, {{3, 3}}},
        {"to where the pen is", {2, 2}, {2, 2}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas = paper(6, 5);
        canvas.moveTo(c.from.x, c.from.y);
        canvas.lineTo(c.to.x, c.to.y);
        EXPECT_EQ(inked(canvas), c.expected);
        // The pen must reach the end point even though that pixel is left unpainted, because the
        // next line starts there.
        EXPECT_EQ(canvas.penPos(), c.to);
    }
}

TEST(Canvas, ConsecutiveLinesPaintEveryVertexButTheLast)
{
    Canvas canvas = paper(6, 4);
    canvas.moveTo(0, 0);
    // A line of no length paints nothing; (0, 0) is painted by the line after it. That line meets
    // a tie at row 1, column 0.5, and keeps column 0.
    canvas.lineTo(0, 0);
    canvas.lineTo(1, 2);
    canvas.lineTo(2, 2);
    canvas.lineTo(3, 1);
    EXPECT_EQ(inked(canvas), (Pixels{{0, 0}, {0, 1}, {1, 2}, {2, 2}}));
}

TEST(Canvas, MoveToDrawsNothing)
{
    Canvas canvas = paper(4, 4);
    canvas.moveTo(2, 3);
    EXPECT_TRUE(inked(canvas).empty());
    EXPECT_EQ(canvas.penPos(), (Point{2, 3}));
}

TEST(Canvas, ClipsLinesThatLeaveTheBitmap)
{
    Canvas canvas = paper(4, 3);
    canvas.moveTo(-2, 1);
    canvas.lineTo(7, 1);
    canvas.moveTo(1, -5);
    canvas.lineTo(1, 9);
    canvas.moveTo(-3, -3);
    canvas.lineTo(-1, 5); // wholly left of the bitmap
    // The end points lie on opposite sides of the bitmap, yet the line misses it: at column 3 it
    // is already at row 8.5.
    canvas.moveTo(100, -40);
    canvas.lineTo(-100, 60);
    EXPECT_EQ(inked(canvas).count({0, 1}), 1u);
    EXPECT_EQ(inked(canvas).count({3, 1}), 1u);
    EXPECT_EQ(inked(canvas).count({1, 0}), 1u);
    EXPECT_EQ(inked(canvas).count({1, 2}), 1u);
    // The pen keeps the unclipped end point; a clipped one would change the slope of the next
    // line.
    EXPECT_EQ(canvas.penPos(), (Point{-100, 60}));
}

TEST(Canvas, WidePenCoversASquareLeftOfAndAboveEachPoint)
{
    Canvas canvas = paper(6, 6);
    // Width 2 covers columns x - 1 to x and rows y - 1 to y. The points (3, 1) to (3, 3) thus ink
    // columns 2 to 3 and rows 0 to 3.
    canvas.setPenWidth(2);
    canvas.moveTo(3, 1);
    canvas.lineTo(3, 4);
    EXPECT_EQ(inked(canvas), (Pixels{{2, 0}, {3, 0}, {2, 1}, {3, 1}, {2, 2}, {3, 2}, {2, 3}, {3, 3}}));

    Canvas across = paper(6, 6);
    across.setPenWidth(2);
    across.moveTo(1, 3);
    across.lineTo(4, 3);
    EXPECT_EQ(inked(across), (Pixels{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST(Canvas, RectangleFillsWithTheBrushAndOutlinesWithThePen)
{
    Canvas canvas = paper(7, 6);
    canvas.setBrushColor(colors::White);
    // Parks the pen away from the rectangle, to show that drawing the outline does not move it.
    canvas.moveTo(5, 5);
    canvas.rectangle(1, 1, 6, 5); // columns 1..5, rows 1..4
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool inside = x >= 1 && x <= 5 && y >= 1 && y <= 4;
            const bool border = inside && (x == 1 || x == 5 || y == 1 || y == 4);
            const Color expected = border ? Ink : inside ? colors::White : Paper;
            EXPECT_EQ(canvas.pixel(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.penPos(), (Point{5, 5}));
}

TEST(Canvas, RectangleCoveringTheWholeBitmapIsClipped)
{
    Canvas canvas = paper(3, 3);
    canvas.setBrushColor(colors::White);
    // The far sides belong at column 9 and row 9, so (2, 2) is interior. Cutting the corners to
    // the bitmap before outlining would put a border there.
    canvas.rectangle(1, 1, 10, 10); // the outline's far sides fall outside
    EXPECT_EQ(canvas.pixel(0, 0), Paper);
    EXPECT_EQ(canvas.pixel(1, 1), Ink);
    EXPECT_EQ(canvas.pixel(2, 2), colors::White);
}

// The one-vertex-per-column polyline paints exactly what its moveTo and lineTo calls paint: runs
// of every length up and down, flat steps, vertices beyond every edge, both pen widths.
TEST(Canvas, ColumnPolylineEqualsItsLineTos)
{
    std::mt19937 random(3);
    for (int run = 0; run < 200; ++run) {
        SCOPED_TRACE(run);
        // As 13 and 2 share no factor, each width from 1 to 13 meets both pen widths within 26
        // runs.
        const int width = 1 + run % 13;
        const int penWidth = 1 + run % 2;
        const int firstX = int(random() % 17) - 4;
        std::vector<std::int32_t> rows(random() % 20);
        std::int32_t y = std::int32_t(random() % 24) - 6;
        for (auto &row : rows) {
            const int jump = run % 5 == 0 ? 40 : 7; // some jumps cross the whole bitmap
            y += std::int32_t(random() % (2 * jump + 1)) - jump;
            row = y;
        }
        Canvas expected = paper(width, 11), actual = paper(width, 11);
        for (Canvas *canvas : {&expected, &actual}) {
            canvas->setPenWidth(penWidth);
            // An empty polyline must leave the pen here, as the expected canvas then gets no
            // further call.
            canvas->moveTo(-3, -3);
        }
        if (!rows.empty())
            expected.moveTo(firstX, rows[0]);
        // At n = 0 the pen already stands on the vertex, so a single row paints nothing.
        for (std::size_t n = 0; n < rows.size(); ++n)
            expected.lineTo(firstX + int(n), rows[n]);
        actual.columnPolyline(firstX, rows.data(), rows.size());
        ASSERT_EQ(inked(actual), inked(expected));
        ASSERT_EQ(actual.penPos(), expected.penPos());
    }
}

TEST(Canvas, StoresPixelsForA32BitRgbImage)
{
    Canvas canvas(2, 1);
    canvas.setPixel(1, 0, rgb(0x12, 0x34, 0x56));
    // The stored word has opaque alpha on top and blue in its lowest byte, whereas a Color has red
    // lowest, hence 0x563412 for the same pixel.
    EXPECT_EQ(canvas.bits()[1], 0xFF123456u);
    EXPECT_EQ(canvas.pixel(1, 0), Color(0x563412));
}

} // namespace
} // namespace kelvara
