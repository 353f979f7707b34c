#include "chart/renderer.h"

#include "platform/core/error.h"

#include <cmath>

namespace kelvara {

namespace {

constexpr Color AxisColor = colors::White;
constexpr int AxisPenWidth = 2;
constexpr Color GridColor = colors::Gray;

// Integer division truncating toward zero, failing the way the platform's integer division does.
int intDiv(int a, int b)
{
    if (b == 0)
        throw Error(messages::DivisionByZero);
    return a / b;
}

int intMod(int a, int b)
{
    if (b == 0)
        throw Error(messages::DivisionByZero);
    return a % b;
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
    const int W = canvas.width();
    const int H = canvas.height();
    const int dayStep = state.DayStep;
    const int unitHeight = state.UnitHeight;

    // The pen is left as the previous redraw set it: it outlines the background.
    canvas.setBrushColor(controls.colors.background);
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

    const int k = intDiv(state.OriginX, dayStep);
    computeRows(state, d, k, m_rows);
    drawCurve(state, m_rows.physical, controls.colors.physical, std::isfinite(state.PhysicalOmega), canvas);
    drawCurve(state, m_rows.emotional, controls.colors.emotional, std::isfinite(state.EmotionalOmega), canvas);
    drawCurve(state, m_rows.intellectual, controls.colors.intellectual, std::isfinite(state.IntellectualOmega), canvas);
    drawCurve(state, m_rows.summary, controls.colors.summary, true, canvas);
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
    canvas.moveTo(intMod(state.OriginX, dayStep), rows.front());
    const int first = state.OriginX - k * dayStep;
    for (std::size_t n = 0; n < rows.size(); ++n)
        canvas.lineTo(first + static_cast<int>(n), rows[n]);
}

} // namespace kelvara
