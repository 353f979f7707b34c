/*
 * Paints lines, polylines and rectangles into an in-memory array of 32-bit pixels. lineTo paints
 * horizontal and vertical lines as one block through fillRect and walks sloped ones point by point
 * through plot, while columnPolyline with a 1-pixel pen writes column runs directly. Clipping
 * happens in fillRect, plot and columnRun, just before pixels are written, so their callers may
 * pass coordinates outside the bitmap. Lines start at the stored pen position and leave it at
 * their end point, so the order of calls matters.
 */
#include "base/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace kelvara {

// A negative size counts as 0. The pixel array is sized from the clamped members, which the class
// declares before it.
Canvas::Canvas(int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(std::size_t(m_width) * std::size_t(m_height), toPixel(colors::White))
{
}

void Canvas::fill(Color color)
{
    std::fill(m_pixels.begin(), m_pixels.end(), toPixel(color));
}

void Canvas::fillRect(int x1, int y1, int x2, int y2, std::uint32_t pixel)
{
    // Clipping has to come first, as the loops below index without checks; a rectangle wholly
    // outside ends up empty here.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, m_width);
    y2 = std::min(y2, m_height);
    if (x1 >= x2 || y1 >= y2)
        return;
    if (x2 - x1 == 1) { // a vertical line of width 1: the grid draws many
        for (int y = y1; y < y2; ++y)
            m_pixels[index(x1, y)] = pixel;
        return;
    }
    for (int y = y1; y < y2; ++y)
        std::fill_n(m_pixels.begin() + std::ptrdiff_t(index(x1, y)), x2 - x1, pixel);
}

void Canvas::plot(int x, int y)
{
    if (m_penWidth == 1) {
        if (contains(x, y))
            m_pixels[index(x, y)] = m_penPixel;
        return;
    }
    const int left = x - m_penWidth / 2;
    const int top = y - m_penWidth / 2;
    fillRect(left, top, left + m_penWidth, top + m_penWidth, m_penPixel);
}

// From 5 to 2, first is 3 and end is 6: columns 3 to 5 are painted and the target, 2, is left out.
void Canvas::horizontalLine(int x1, int x2, int y)
{
    // Columns from x1 towards x2, x2 itself left out.
    const int first = x1 < x2 ? x1 : x2 + 1;
    const int end = x1 < x2 ? x2 : x1 + 1;
    const int half = m_penWidth / 2;
    // The union of the pen squares along the line: a 3-pixel pen covers columns first - 1 to end.
    fillRect(first - half, y - half, end - half + m_penWidth - 1, y - half + m_penWidth, m_penPixel);
}

void Canvas::verticalLine(int x, int y1, int y2)
{
    const int first = y1 < y2 ? y1 : y2 + 1;
    const int end = y1 < y2 ? y2 : y1 + 1;
    const int half = m_penWidth / 2;
    fillRect(x - half, first - half, x - half + m_penWidth, end - half + m_penWidth - 1, m_penPixel);
}

void Canvas::lineTo(int x, int y)
{
    // The pen moves before any early return, so a line that paints nothing still sets the start of
    // the next one.
    const Point from = std::exchange(m_penPos, Point{x, y});
    if (from == m_penPos)
        return;
    if (from.y == y) {
        horizontalLine(from.x, x, y);
        return;
    }
    if (from.x == x) {
        verticalLine(x, from.y, y);
        return;
    }

    // Wholly beyond one edge, pen included: nothing to paint.
    const int reach = m_penWidth;
    if ((from.x < -reach && x < -reach) || (from.y < -reach && y < -reach)
        || (from.x >= m_width + reach && x >= m_width + reach) || (from.y >= m_height + reach && y >= m_height + reach))
        return;

    // Integer Bresenham over all octants; the loop stops before plotting the end point.
    const std::int64_t dx = std::llabs(std::int64_t(x) - from.x);
    const std::int64_t dy = std::llabs(std::int64_t(y) - from.y);
    const int sx = from.x < x ? 1 : -1;
    const int sy = from.y < y ? 1 : -1;
    std::int64_t err = dx - dy;
    int px = from.x;
    int py = from.y;
    while (px != x || py != y) {
        plot(px, py);
        const std::int64_t e2 = 2 * err;
        // Both tests use the e2 taken before either update, so one step can move in x, in y or
        // diagonally. From (0, 0) to (2, 1) this plots (0, 0) and (1, 0).
        if (e2 > -dy) {
            err -= dy;
            px += sx;
        }
        if (e2 < dx) {
            err += dx;
            py += sy;
        }
    }
}

void Canvas::columnRun(std::int64_t x, std::int64_t y1, std::int64_t y2)
{
    if (x < 0 || x >= m_width)
        return;
    // A run with y2 below y1 paints nothing, which columnPolyline relies on for level and one-row
    // segments.
    const std::int64_t first = std::max<std::int64_t>(y1, 0);
    const std::int64_t last = std::min<std::int64_t>(y2, m_height - 1);
    std::uint32_t *pixel = m_pixels.data() + std::size_t(x);
    for (std::int64_t y = first; y <= last; ++y)
        pixel[std::size_t(y) * std::size_t(m_width)] = m_penPixel;
}

void Canvas::columnPolyline(int firstX, const std::int32_t *rows, std::size_t count)
{
    if (count == 0)
        return;
    moveTo(firstX, rows[0]);
    if (m_penWidth != 1) {
        for (std::size_t n = 0; n < count; ++n)
            lineTo(firstX + static_cast<int>(n), rows[n]);
        return;
    }
    // A segment one column wide from (x - 1, from) to (x, to) over dy = |to - from| rows paints,
    // as lineTo does, rows from ... from + dy/2 (rounded down) in column x - 1 and the rest up to,
    // not including, `to` in column x.
    for (std::size_t n = 1; n < count; ++n) {
        const std::int64_t x = std::int64_t(firstX) + std::int64_t(n);
        const std::int64_t from = rows[n - 1], to = rows[n];
        const std::int64_t half = (to > from ? to - from : from - to) / 2;
        // From row 10 to 15, half is 2: rows 10 to 12 go in column x - 1 and rows 13 and 14 in
        // column x.
        if (to >= from) {
            columnRun(x - 1, from, from + half);
            columnRun(x, from + half + 1, to - 1);
        } else {
            columnRun(x - 1, from - half, from);
            columnRun(x, to + 1, from - half - 1);
        }
    }
    // columnRun leaves the pen position alone, so it is set here to the last vertex, as lineTo
    // would.
    m_penPos = {static_cast<std::int32_t>(std::int64_t(firstX) + std::int64_t(count) - 1), rows[count - 1]};
}

void Canvas::rectangle(int x1, int y1, int x2, int y2)
{
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    if (x1 == x2 || y1 == y2)
        return;
    // The brush goes first, since it covers the outline's pixels too.
    fillRect(x1, y1, x2, y2, toPixel(m_brushColor));
    const int w = m_penWidth;
    fillRect(x1, y1, x2, y1 + w, m_penPixel);
    fillRect(x1, y2 - w, x2, y2, m_penPixel);
    fillRect(x1, y1, x1 + w, y2, m_penPixel);
    fillRect(x2 - w, y1, x2, y2, m_penPixel);
}

} // namespace kelvara
