#include "chart/renderer.h"

#include "base/error.h"

#include <cmath>

namespace kelvara {

namespace {

constexpr Color AxisColor = colors::White;
constexpr int AxisPenWidth = 2;
constexpr Color GridColor = colors::Gray;

// Integer division truncating toward zero; a zero divisor throws the "Division by zero" the user
// reads, instead of undefined behaviour.
int intDiv(int a, int b)
{
    if (b == 0)
        throw Error(messages::DivisionByZero);
    return a / b;
}

} // namespace

void Line(int x1, int y1, int x2, int y2, Canvas &canvas)
{
    const Point saved = canvas.penPos();
    canvas.moveTo(x1, y1);
    canvas.lineTo(x2, y2);
    canvas.moveTo(saved.x, saved.y);
}

void ChartRenderer::redraw(ChartState &state, const ChartControls &controls, Canvas &canvas)
{
    refresh(state, controls);
    const std::int32_t d = dayDifference(state);
    const int dayStep = state.DayStep;

    // The pen is left as the previous redraw set it: it outlines the background.
    canvas.setBrushColor(controls.colors.background);
    if (canvas.width() >= 2 && canvas.height() >= 2 && dayStep > 0 && state.UnitHeight > 0 && state.OriginX >= 0)
        paintBackgroundAndGrid(state, canvas);
    else
        drawBackgroundAndGrid(state, canvas);
    canvas.setPenColor(GridColor);
    canvas.setPenWidth(1);

    const int k = intDiv(state.OriginX, dayStep);
    computeRows(state, d, k, m_rows);
    drawCurve(state, m_rows.physical, controls.colors.physical, std::isfinite(state.PhysicalOmega), canvas);
    drawCurve(state, m_rows.emotional, controls.colors.emotional, std::isfinite(state.EmotionalOmega), canvas);
    drawCurve(state, m_rows.intellectual, controls.colors.intellectual, std::isfinite(state.IntellectualOmega), canvas);
    drawCurve(state, m_rows.summary, controls.colors.summary, true, canvas);
}

// Background, outline, axes and grid one primitive after the other, as the canvas defines them.
void ChartRenderer::drawBackgroundAndGrid(const ChartState &state, Canvas &canvas)
{
    const int W = canvas.width();
    const int H = canvas.height();
    const int dayStep = state.DayStep;
    const int unitHeight = state.UnitHeight;

    canvas.rectangle(1, 1, W, H);

    canvas.setPenColor(AxisColor);
    canvas.setPenWidth(AxisPenWidth);
    Line(state.OriginX, 1, state.OriginX, H, canvas);
    Line(1, state.OriginY, W, state.OriginY, canvas);

    canvas.setPenColor(GridColor);
    canvas.setPenWidth(1);
    const int n = intDiv(W, dayStep);
    for (int f = 0; f <= n; ++f) { // f = 0 lays grey over the vertical axis
        Line(state.OriginX + f * dayStep, 1, state.OriginX + f * dayStep, H, canvas);
        Line(state.OriginX - f * dayStep, 1, state.OriginX - f * dayStep, H, canvas);
    }
    const int m = intDiv(H, unitHeight);
    for (int r = 1; r <= m; ++r) { // r = 1 leaves the horizontal axis white
        Line(1, state.OriginY + r * unitHeight, W, state.OriginY + r * unitHeight, canvas);
        Line(1, state.OriginY - r * unitHeight, W, state.OriginY - r * unitHeight, canvas);
    }
}

// The same pixels in one pass, row by row, for a bitmap of at least 2 x 2 with DayStep and
// UnitHeight positive. What the primitives leave at (x, y), the last one painted winning:
//   grey   where a vertical grid line meets y >= 1, or a horizontal one meets x >= 1;
//   white  on the axes' rows OriginY - 1 and OriginY, and their columns OriginX - 1 and OriginX;
//   the pen on the outline, the bands of pen width inside columns 1 ... W - 1 and rows 1 ... H - 1;
//   the brush over the rest of those columns and rows;
// and row 0 and column 0 keep what they had wherever nothing of that reaches them.
void ChartRenderer::paintBackgroundAndGrid(const ChartState &state, Canvas &canvas)
{
    const int W = canvas.width();
    const int H = canvas.height();
    const std::int64_t dayStep = state.DayStep, unitHeight = state.UnitHeight;
    const std::int64_t originX = state.OriginX, originY = state.OriginY;
    const int pen = canvas.penWidth();
    const std::uint32_t grey = Canvas::toPixel(GridColor), white = Canvas::toPixel(AxisColor);
    const std::uint32_t outline = Canvas::toPixel(canvas.penColor()), brush = Canvas::toPixel(canvas.brushColor());

    m_gridColumn.assign(std::size_t(W), 0);
    for (std::int64_t f = 0, n = W / dayStep; f <= n; ++f)
        for (std::int64_t x : {originX + f * dayStep, originX - f * dayStep})
            if (x >= 0 && x < W)
                m_gridColumn[std::size_t(x)] = 1;
    m_gridRow.assign(std::size_t(H), 0);
    for (std::int64_t r = 1, m = H / unitHeight; r <= m; ++r)
        for (std::int64_t y : {originY + r * unitHeight, originY - r * unitHeight})
            if (y >= 0 && y < H)
                m_gridRow[std::size_t(y)] = 1;
    const auto axisColumn = [&](std::int64_t x) { return x == originX - 1 || x == originX; };
    const auto axisRow = [&](std::int64_t y) { return y == originY - 1 || y == originY; };

    // One template per kind of row, for columns 0 ... W - 1 (column 0 is settled apart).
    enum Template
    {
        Plain,
        Band,
        Axis,
        Grid,
        Templates
    };
    m_templates.resize(std::size_t(Templates) * std::size_t(W));
    std::uint32_t *templates[Templates];
    for (int t = 0; t < Templates; ++t)
        templates[t] = m_templates.data() + std::size_t(t) * std::size_t(W);
    for (int x = 1; x < W; ++x) {
        const bool grid = m_gridColumn[std::size_t(x)], axis = axisColumn(x);
        const bool band = x < 1 + pen || x >= W - pen;
        templates[Plain][x] = grid ? grey : axis ? white : band ? outline : brush;
        templates[Band][x] = grid ? grey : axis ? white : outline;
        templates[Axis][x] = grid ? grey : white;
        templates[Grid][x] = grey;
    }

    std::uint32_t *row = canvas.scanLine(0);
    if (m_gridRow[0]) {
        std::fill(row + 1, row + W, grey);
    } else if (axisRow(0)) {
        std::fill(row + 1, row + W, white);
    } else {
        for (std::int64_t x : {originX - 1, originX})
            if (x >= 1 && x < W)
                row[x] = white;
    }
    if (axisRow(0) || axisColumn(0))
        row[0] = white;

    const bool gridAtZero = m_gridColumn[0];
    for (int y = 1; y < H; ++y) {
        row = canvas.scanLine(y);
        const Template kind = m_gridRow[std::size_t(y)]     ? Grid
                              : axisRow(y)                  ? Axis
                              : y < 1 + pen || y >= H - pen ? Band
                                                            : Plain;
        std::copy(templates[kind] + 1, templates[kind] + W, row + 1);
        if (gridAtZero)
            row[0] = grey;
        else if (axisRow(y) || axisColumn(0))
            row[0] = white;
    }
}

// One vertex per column from OriginX - k x DayStep to OriginX + k x DayStep. The first vertex is
// where MoveTo puts the pen, so the first LineTo paints nothing.
void ChartRenderer::drawCurve(const ChartState &state, const std::vector<std::int32_t> &rows, Color color, bool finite,
                              Canvas &canvas)
{
    canvas.setPenColor(color);
    if (!finite)
        throw Error(messages::InvalidFloatingPointOperation);
    const int dayStep = state.DayStep;
    const int k = intDiv(state.OriginX, dayStep);
    if (rows.empty())
        return; // the run's upper bound lies below its lower one
    // The first vertex, OriginX mod DayStep, is the run's first column OriginX - k x DayStep.
    canvas.columnPolyline(state.OriginX - k * dayStep, rows.data(), rows.size());
}

} // namespace kelvara
