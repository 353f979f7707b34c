// The chart's sound and its summary against referencerows.h and the curves' own formula worked out
// here apart from the chart: the tones' values on the reference rows at each day's grid line, their
// pitch, pan, static and ticks from those values; the critical days, peaks and troughs from where the
// sine's zeros and extremes lie, not from sampling it.

#include "chart/audiograph.h"
#include "chart/chartsummary.h"
#include "chart/tonesynth.h"
#include "referencecases.h"
#include "referencerows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace kelvara {
namespace {

constexpr long double Pi = 3.141592653589793238462643383279502884L;

long double referenceValue(const reference::Chart &chart, reference::Curve curve, std::int64_t day)
{
    const long double t = static_cast<long double>(chart.currentDay - chart.startDay + day);
    if (curve != reference::Summary)
        return reference::sine(t * chart.omegas[curve]);
    return (reference::sine(t * chart.omegas[0]) + reference::sine(t * chart.omegas[1]))
           + reference::sine(t * chart.omegas[2]);
}

TEST(AudioGraph, EachShownDayIsOneToneOnTheReferenceRowsInOrderAndPlace)
{
    const double expectedSeconds[] = {10, 7, 5, 3.5, 2.5};
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const reference::Chart &chart = c.chart;
        const ChartState state = stateOf(chart);
        const int half = chart.days();
        for (int speed : {0, DefaultSpeed, 4}) {
            const double length = std::clamp(expectedSeconds[speed] / (2 * half + 1), 0.03, 0.25);
            for (int curve = reference::Physical; curve <= reference::Summary; ++curve) {
                SCOPED_TRACE(curve);
                const std::vector<Tone> tones = audioGraph(state, Curve(curve), speed);
                ASSERT_EQ(tones.size(), std::size_t(2 * half + 1));
                for (int k = -half; k <= half; ++k) {
                    const Tone &tone = tones[std::size_t(k + half)];
                    const std::int64_t day = chart.scrollPosition + k;
                    ASSERT_EQ(tone.day, day);
                    // The value the chart draws at the day's grid line.
                    const reference::Row row = reference::row(chart, reference::Curve(curve), k * chart.dayStep());
                    if (!row.nearTie) {
                        ASSERT_EQ(chart.originY - std::nearbyint(tone.value * chart.unitHeight()), row.y)
                            << "day " << k;
                    }
                    const long double value = referenceValue(chart, reference::Curve(curve), day);
                    ASSERT_NEAR(tone.value, double(value), 1e-12) << "day " << k;
                    // One octave per unit, 440 Hz on the axis: within a millionth of a cent.
                    ASSERT_NEAR(1200 * std::log2(tone.frequency / (440 * std::pow(2.0, double(value)))), 0, 1e-6);
                    ASSERT_DOUBLE_EQ(tone.pan, double(k) / half);
                    if (std::fabs(value) > 1e-15L) {
                        ASSERT_EQ(tone.belowZero, value < 0) << "day " << k;
                    }
                    ASSERT_EQ(tone.centre, k == 0);
                    ASSERT_EQ(tone.weekTick, k != 0 && k % 7 == 0) << "day " << k;
                    ASSERT_NEAR(tone.start, (k + half) * length, 1e-9);
                    ASSERT_DOUBLE_EQ(tone.length, length);
                }
            }
        }
    }
}

TEST(AudioGraph, ACurveWithoutAFiniteFrequencyIsSilentAndTheSumWithIt)
{
    reference::Chart chart = chartWith(23.6884, 28.4261, 33.1638);
    chart.startDay = 725851;
    chart.currentDay = 739965;
    ChartState state = stateOf(chart);
    state.EmotionalOmega = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(audioGraph(state, Curve::Physical, DefaultSpeed).empty());
    EXPECT_TRUE(audioGraph(state, Curve::Emotional, DefaultSpeed).empty());
    EXPECT_TRUE(audioGraph(state, Curve::Summary, DefaultSpeed).empty());
    EXPECT_TRUE(audioGraph(ChartState{}, Curve::Physical, DefaultSpeed).empty()); // before a redraw
}

// The synthesised sound, read back: each tone's samples lie where its start says, at its pan; a
// tone below zero is noisy, one above is a clean sine.
TEST(ToneSynth, TonesSoundWhereAndHowTheySay)
{
    std::vector<Tone> tones(3);
    tones[0] = {0, 0.5, 440 * std::sqrt(2.0), -1, false, false, false, 0.0, 0.1};
    tones[1] = {1, -0.5, 440 / std::sqrt(2.0), 0, true, false, false, 0.1, 0.1};
    tones[2] = {2, 0.25, 440 * std::pow(2.0, 0.25), 1, false, true, false, 0.2, 0.1};
    const std::vector<std::int16_t> pcm = synthesize(tones);
    ASSERT_NEAR(double(pcm.size()) / 2, (0.3 + TailSeconds) * SampleRate, 1.5);
    const auto energy = [&](int channel, double from, double to) {
        double sum = 0;
        for (auto n = std::size_t(from * SampleRate); n < std::size_t(to * SampleRate); ++n)
            sum += double(pcm[2 * n + std::size_t(channel)]) * pcm[2 * n + std::size_t(channel)];
        return sum;
    };
    EXPECT_GT(energy(0, 0.02, 0.08), 1e9);
    EXPECT_LT(energy(1, 0.02, 0.08), 1e3); // hard left
    EXPECT_NEAR(energy(0, 0.12, 0.18) / energy(1, 0.12, 0.18), 1, 0.05);
    EXPECT_LT(energy(0, 0.22, 0.28), 1e3);                       // hard right
    EXPECT_LT(energy(0, 0.3, 0.35) + energy(1, 0.3, 0.35), 1.0); // the tail is silent
    // A clean tone's samples follow its sine; the static leaves a residue.
    const auto residue = [&](const Tone &tone, int channel) {
        double worst = 0;
        const double gain = channel ? std::sin((tone.pan + 1) * Pi / 4) : std::cos((tone.pan + 1) * Pi / 4);
        for (int n = 500; n < 3500; ++n) {
            const double expected = ToneLevel * gain * std::sin(2 * Pi * tone.frequency * n / SampleRate);
            const auto at = std::size_t(std::llround(tone.start * SampleRate)) + std::size_t(n);
            worst = std::max(worst, std::fabs(pcm[2 * at + std::size_t(channel)] / 32767.0 - expected));
        }
        return worst;
    };
    EXPECT_LT(residue(tones[0], 0), 1e-4);
    EXPECT_GT(residue(tones[1], 0), 0.3 * StaticLevel * ToneLevel);
    EXPECT_LT(residue(tones[2], 1), 1e-4);
}

// Where the reference puts the zeros and extremes of sin(w t) between day values `from` and `to`
// (days from the start): zeros at m pi / w, peaks where w t = pi/2 + 2 pi m, troughs at -pi/2.
std::set<std::int64_t> criticalDays(long double w, std::int64_t from, std::int64_t to)
{
    std::set<std::int64_t> days;
    const long double step = Pi / std::fabs(w);
    for (auto m = std::int64_t(std::floor(from / step)) - 1; m * step < to + 1; ++m) {
        const long double t = m * step;
        days.insert(std::int64_t(std::floor(t)));
    }
    return days;
}

std::optional<std::int64_t> nextExtreme(long double w, long double phase, std::int64_t from, std::int64_t to)
{
    // The day nearest an extreme is the sampled one: the sine is symmetric about it.
    const long double period = 2 * Pi / std::fabs(w);
    const long double first = (w > 0 ? phase : -phase) / std::fabs(w);
    for (auto m = std::int64_t(std::floor((from - first) / period)) - 1;; ++m) {
        const long double t = first + m * period;
        const auto day = std::int64_t(std::ceil(t - 0.5L));
        if (day > to)
            return std::nullopt;
        if (day >= from)
            return day;
    }
}

// Whether t lies too close to a day's boundary (or an extreme midway between two days) for the
// sampled and the analytic day to be told apart.
bool nearBoundary(long double t)
{
    return std::fabs(t - std::nearbyint(t)) < 1e-6L;
}

TEST(ChartSummary, CriticalDaysPeaksAndTroughsLieWhereTheSineHasThem)
{
    int checked = 0;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const reference::Chart &chart = c.chart;
        const ChartState state = stateOf(chart);
        const ChartSummary summary = chartSummary(state);
        const std::int64_t d = chart.currentDay - chart.startDay;
        const std::int64_t centre = chart.scrollPosition, first = centre - chart.days(), last = centre + chart.days();
        ASSERT_EQ(summary.days.first, first);
        ASSERT_EQ(summary.days.centre, centre);
        ASSERT_EQ(summary.days.last, last);
        ASSERT_EQ(summary.dayWidth, chart.dayStep());

        std::set<std::int64_t> critical[3];
        bool ambiguous = false;
        for (int cycle = 0; cycle < 3; ++cycle) {
            const long double w = chart.omegas[cycle];
            const CycleSummary &s = summary.cycles[cycle];
            ASSERT_TRUE(s.known);
            if (w == 0) {
                EXPECT_FALSE(s.nextCritical);
                continue;
            }
            if (std::fabs(w) >= Pi) { // a zero in every day
                EXPECT_EQ(s.nextCritical, centre);
                for (std::int64_t day = first; day <= last; ++day)
                    critical[cycle].insert(day);
                continue;
            }
            if (std::fabs(w * (d + last + 100)) >= 0x1p62L) // past the sine's range: not a sine there
                continue;
            const long double step = Pi / std::fabs(w);
            for (auto m = std::int64_t(std::floor((d + first - 1) / step)); m * step < d + last + step + 2; ++m)
                ambiguous = ambiguous || nearBoundary(m * step);
            for (std::int64_t t : criticalDays(w, d + first, d + last + std::int64_t(step) + 2))
                critical[cycle].insert(t - d);
            const auto next = std::find_if(critical[cycle].begin(), critical[cycle].end(),
                                           [&](std::int64_t day) { return day >= centre; });
            ASSERT_NE(next, critical[cycle].end());
            if (!ambiguous) {
                EXPECT_EQ(s.nextCritical, *next) << "cycle " << cycle;
            }

            if (std::fabs(w) <= Pi / 2) { // a period of 4 days or more: a sampled extreme is the nearest day
                const auto shifted = [&](std::optional<std::int64_t> day) {
                    return day ? std::optional<std::int64_t>(*day - d) : std::nullopt;
                };
                EXPECT_EQ(s.nextPeak, shifted(nextExtreme(w, Pi / 2, d + centre, d + last))) << "cycle " << cycle;
                EXPECT_EQ(s.nextTrough, shifted(nextExtreme(w, -Pi / 2, d + centre, d + last))) << "cycle " << cycle;
            }
            ++checked;
        }
        if (ambiguous)
            continue;
        std::vector<std::int64_t> shared;
        for (std::int64_t day = first; day <= last; ++day) {
            int count = 0;
            for (const auto &days : critical)
                count += int(days.count(day));
            if (count >= 2)
                shared.push_back(day);
        }
        std::vector<std::int64_t> found;
        for (const SharedCritical &day : summary.shared) {
            found.push_back(day.day);
            for (int cycle = 0; cycle < 3; ++cycle)
                EXPECT_EQ(day.cycles[cycle], critical[cycle].count(day.day) == 1) << "day " << day.day;
        }
        EXPECT_EQ(found, shared);
    }
    EXPECT_GT(checked, 30);
}

TEST(ChartSummary, ACycleWithoutAFiniteFrequencyIsUnknownAndSharesNothing)
{
    reference::Chart chart = chartWith(23.6884, 23.6884, 33.1638); // physical and emotional as one
    chart.startDay = 725851;
    chart.currentDay = 739965;
    ChartState state = stateOf(chart);
    const ChartSummary same = chartSummary(state);
    EXPECT_FALSE(same.shared.empty());
    state.EmotionalOmega = std::numeric_limits<double>::quiet_NaN();
    const ChartSummary summary = chartSummary(state);
    EXPECT_TRUE(summary.cycles[0].known);
    EXPECT_FALSE(summary.cycles[1].known);
    for (const SharedCritical &day : summary.shared)
        EXPECT_FALSE(day.cycles[1]);
}

} // namespace
} // namespace kelvara
