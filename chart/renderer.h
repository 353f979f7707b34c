#pragma once

#include "base/canvas.h"
#include "chart/chartstate.h"
#include "chart/formula.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// One segment from (x1, y1) to (x2, y2) with the canvas's pen; the pen position afterwards is what
// it was before.
void Line(int x1, int y1, int x2, int y2, Canvas &canvas);

// Draws the whole chart: refresh, background, axes, grid, the three cycles and their sum.
//
// The canvas's pen, brush and pen position carry over from one redraw to the next and the drawing
// relies on it: the background is outlined with the pen the previous redraw left (its summary
// colour; black at the first redraw). Nothing clears the bitmap between redraws, and column 0 and
// row 0 are never repainted by the background.
class ChartRenderer
{
public:
    // Throws Error("Invalid floating point operation") at the first vertex of a curve whose
    // frequency is not finite: what was drawn stays, the later curves are not drawn and the pen
    // keeps that curve's colour.
    void redraw(ChartState &state, const ChartControls &controls, Canvas &canvas);

private:
    void drawBackgroundAndGrid(const ChartState &state, Canvas &canvas);
    void paintBackgroundAndGrid(const ChartState &state, Canvas &canvas);
    void drawCurve(const ChartState &state, const std::vector<std::int32_t> &rows, Color color, bool finite,
                   Canvas &canvas);

    // Kept to reuse their storage from one redraw to the next.
    CurveRows m_rows;
    std::vector<std::uint8_t> m_gridColumn;
    std::vector<std::uint8_t> m_gridRow;
    std::vector<std::uint32_t> m_templates;
};

} // namespace kelvara
