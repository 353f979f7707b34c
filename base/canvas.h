#pragma once

#include "base/color.h"

#include <cassert>
#include <cstdint>
#include <vector>

namespace kelvara {

struct Point
{
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const Point &, const Point &) = default;
};

// A 32-bit raster bitmap with a drawing state that persists between uses, the way a window
// system's device context keeps its pen, brush and pen position.
//
// Coordinates: x grows right, y grows down, (0, 0) is the top-left pixel. Everything outside the
// bitmap is clipped. Pixels are stored as 0xFFRRGGBB, the layout of a 32-bit RGB screen image, so a
// view can show them without converting; pixel() and the drawing calls speak Color (0x00BBGGRR).
class Canvas
{
public:
    // A bitmap of width x height pixels, white throughout; black pen of width 1, white brush, pen at
    // (0, 0).
    Canvas(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }

    void setPenColor(Color color)
    {
        m_penColor = color;
        m_penPixel = toPixel(color);
    }
    Color penColor() const { return m_penColor; }
    void setPenWidth(int width) { m_penWidth = width < 1 ? 1 : width; }
    int penWidth() const { return m_penWidth; }
    void setBrushColor(Color color) { m_brushColor = color; }
    Color brushColor() const { return m_brushColor; }

    Point penPos() const { return m_penPos; }

    // Sets the pen position; draws nothing.
    void moveTo(int x, int y) { m_penPos = {x, y}; }

    // A line from the pen position to (x, y) with the current pen, leaving out the end point
    // itself; the pen position becomes (x, y). Where a line passes exactly between two pixels it
    // keeps to the one nearer its start. A line to the point where the pen is paints nothing.
    // A pen wider than 1 paints a width x width square at each point of the line, its extra pixels
    // to the left of and above the point (a 2-pixel pen on column 5 covers columns 4 and 5).
    void lineTo(int x, int y);

    // A polyline with one vertex per column: moveTo(firstX, rows[0]), then lineTo(firstX + n, rows[n])
    // for n = 0 ... count - 1, with the same pixels and the same pen position afterwards. With a
    // 1-pixel pen each segment is painted directly as the one or two vertical runs it consists of.
    void columnPolyline(int firstX, const std::int32_t *rows, std::size_t count);

    // Fills columns x1 ... x2 - 1 and rows y1 ... y2 - 1 with the brush and outlines that area with
    // the pen, the outline lying inside it. Neither uses nor moves the pen position.
    void rectangle(int x1, int y1, int x2, int y2);

    // Fills the whole bitmap with one colour; touches no drawing state.
    void fill(Color color);

    Color pixel(int x, int y) const
    {
        assert(contains(x, y));
        return fromPixel(m_pixels[index(x, y)]);
    }
    void setPixel(int x, int y, Color color)
    {
        if (contains(x, y))
            m_pixels[index(x, y)] = toPixel(color);
    }

    // Rows of width() pixels in 0xFFRRGGBB, top row first, no padding.
    const std::uint32_t *bits() const { return m_pixels.data(); }
    // Row y, 0 <= y < height(), for code that composes whole rows itself.
    std::uint32_t *scanLine(int y)
    {
        assert(unsigned(y) < unsigned(m_height));
        return m_pixels.data() + index(0, y);
    }

    bool contains(int x, int y) const { return unsigned(x) < unsigned(m_width) && unsigned(y) < unsigned(m_height); }

    static constexpr std::uint32_t toPixel(Color c)
    {
        return 0xFF000000u | std::uint32_t(redOf(c)) << 16 | std::uint32_t(greenOf(c)) << 8 | blueOf(c);
    }
    static constexpr Color fromPixel(std::uint32_t p) { return rgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

private:
    std::size_t index(int x, int y) const { return std::size_t(y) * std::size_t(m_width) + std::size_t(x); }
    void fillRect(int x1, int y1, int x2, int y2, std::uint32_t pixel); // half-open, clipped
    void plot(int x, int y);                                            // one pen point, clipped
    void horizontalLine(int x1, int x2, int y);                         // x1 .. x2 - 1 (or x2+1 .. x1)
    void verticalLine(int x, int y1, int y2);
    void columnRun(std::int64_t x, std::int64_t y1, std::int64_t y2); // rows y1 ... y2 inclusive, y1 <= y2

    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
    Color m_penColor = colors::Black;
    std::uint32_t m_penPixel = toPixel(colors::Black);
    int m_penWidth = 1;
    Color m_brushColor = colors::White;
    Point m_penPos;
};

} // namespace kelvara
