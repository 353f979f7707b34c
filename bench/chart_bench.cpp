#include "chart/renderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

// Google Benchmark 1.8 replaced a run's error_occurred with skipped.
template <typename Run> bool runFailed(const Run &run)
{
    if constexpr (requires { run.skipped; })
        return static_cast<bool>(run.skipped);
    else
        return run.error_occurred;
}

// Shows the runs as usual and keeps their CPU times, for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (runFailed(run))
                continue;
            if (run.run_type == Run::RT_Iteration)
                m_times[run.run_name.str()].push_back(run.GetAdjustedCPUTime());
            else if (run.aggregate_name == "median")
                m_medians[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median CPU time per iteration over the repetitions, or 0 when the benchmark did not run.
    double median(const std::string &name) const
    {
        if (const auto found = m_medians.find(name); found != m_medians.end())
            return found->second;
        const auto found = m_times.find(name);
        if (found == m_times.end() || found->second.empty())
            return 0;
        std::vector<double> times = found->second;
        std::sort(times.begin(), times.end());
        const std::size_t n = times.size();
        return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> m_times;
    std::map<std::string, double> m_medians;
};

} // namespace
} // namespace kelvara

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    kelvara::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double redraw = reporter.median("BM_Redraw/6"), fill = reporter.median("BM_Fill");
    if (redraw > 0 && fill > 0)
        std::printf("BM_Redraw/6 / BM_Fill = %.2f (median CPU times)\n", redraw / fill);
    return 0;
}
