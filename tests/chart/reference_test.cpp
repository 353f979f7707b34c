// The chart's rows and drawn curves against an account of the formula that shares no code with the
// chart (referencerows.h), so that a fault that moves the curves in every build is caught here.

#include "chart/formula.h"
#include "chart/renderer.h"
#include "referencecases.h"
#include "referencerows.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(ReferenceRows, EveryRowOfTheChartEqualsTheReference)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const reference::Chart &chart = c.chart;
        const ChartState state = stateOf(chart);
        const std::int32_t d = dayDifference(state);
        ASSERT_EQ(d, chart.currentDay - chart.startDay);
        const int span = chart.days() * chart.dayStep();
        CurveRows rows;
        computeRows(state, d, chart.days(), rows);
        ASSERT_EQ(rows.summary.size(), std::size_t(2 * span + 1));
        const std::vector<std::int32_t> *fast[4] = {&rows.physical, &rows.emotional, &rows.intellectual, &rows.summary};
        int compared = 0;
        for (std::int32_t i = -span; i <= span; ++i) {
            for (int curve = reference::Physical; curve <= reference::Summary; ++curve) {
                const reference::Row expected = reference::row(chart, reference::Curve(curve), i);
                if (expected.nearTie)
                    continue;
                const std::int32_t plain = curve == reference::Summary ? summaryRow(state, d, i)
                                                                       : cycleRow(state, d, i, chart.omegas[curve]);
                ASSERT_EQ(plain, expected.y) << "curve " << curve << ", column " << chart.originX + i;
                ASSERT_EQ((*fast[curve])[std::size_t(i + span)], expected.y)
                    << "curve " << curve << ", column " << chart.originX + i;
                ++compared;
            }
        }
        EXPECT_GT(compared, 4 * (2 * span + 1) - 4); // near-ties are rare
    }
}

// On the drawn bitmap: each vertex of the summary, drawn last, shows the summary colour (a segment
// paints its start and not its end, so the last vertex is left out), and each vertex of a cycle
// shows its own colour or that of a curve drawn after it.
TEST(ReferenceRows, TheDrawnCurvesLieOnTheReferenceRows)
{
    ChartColors colors;
    colors.background = rgb(0, 0, 80);
    colors.physical = rgb(255, 255, 0);
    colors.emotional = rgb(255, 0, 0);
    colors.intellectual = rgb(0, 255, 0);
    colors.summary = rgb(255, 0, 255);
    const Color curveColors[4] = {colors.physical, colors.emotional, colors.intellectual, colors.summary};
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const reference::Chart &chart = c.chart;
        ChartControls controls = controlsOf(chart);
        controls.colors = colors;
        ChartState state = stateOf(chart);
        Canvas canvas(745, 513);
        ChartRenderer renderer;
        renderer.redraw(state, controls, canvas);
        const int span = chart.days() * chart.dayStep();
        for (std::int32_t i = -span; i < span; ++i) {
            for (int curve = reference::Physical; curve <= reference::Summary; ++curve) {
                const reference::Row expected = reference::row(chart, reference::Curve(curve), i);
                if (expected.nearTie)
                    continue;
                const Color shown = canvas.pixel(chart.originX + i, expected.y);
                ASSERT_TRUE(reference::vertexColorFits(reference::Curve(curve), shown, curveColors))
                    << "curve " << curve << ", pixel (" << chart.originX + i << ", " << expected.y << ")";
            }
        }
    }
}

} // namespace
} // namespace kelvara
