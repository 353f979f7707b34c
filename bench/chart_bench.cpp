#include "chart/renderer.h"

#include <benchmark/benchmark.h>

namespace kelvara {
namespace {

constexpr int Width = 745;
constexpr int Height = 513;

// A full redraw of the design-size chart with DayStep given as the argument.
void BM_Redraw(benchmark::State &bench)
{
    ChartState state;
    state.OriginX = Width / 2;
    state.OriginY = Height / 2;
    state.PhysicalOmega = 0.2652437479947991;
    state.EmotionalOmega = 0.221036301145778;
    state.IntellectualOmega = 0.18945959148227887;
    ChartControls controls;
    controls.startDate = 32257.718473125;
    controls.currentDate = 46371.6;
    controls.dayWidthPosition = static_cast<int>(bench.range(0) / 3);
    controls.unitHeightPosition = 22;
    Canvas canvas(Width, Height);
    ChartRenderer renderer;
    for (auto _ : bench) {
        renderer.redraw(state, controls, canvas);
        benchmark::DoNotOptimize(canvas.bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Redraw)->Arg(6)->Arg(66);

// The floor: one plain fill of the same bitmap.
void BM_Fill(benchmark::State &bench)
{
    Canvas canvas(Width, Height);
    Color color = 0;
    for (auto _ : bench) {
        canvas.fill(color++);
        benchmark::DoNotOptimize(canvas.bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Fill);

} // namespace
} // namespace kelvara

BENCHMARK_MAIN();
