// Checks a recording of the chart's sound against the chart worked out again from referencerows.h:
//     soundcheck CHART RECORDING [ALLOWED]
// CHART is what the window test wrote (dates, day width, scroll position, origin, frequencies);
// RECORDING is 16-bit little-endian stereo at 44100 Hz, as recorded from the sound server's monitor.
// The four curves must come in order, one tone per shown day; each tone's pitch within MaxCents of
// 440 Hz x 2^value, its pan within MaxPanError of the day's place, static with it exactly when the
// value is below zero, and the week ticks and the centre's double tick where they belong. The
// sound's design (tone length, the tick's pitch and place) is stated here again, not taken from the
// program. Prints one line per tone and a summary; exits 1 on more mismatched tones than ALLOWED
// (default 0), 2 on bad input.

#include "referencerows.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double Rate = 44100;
constexpr double Pi = 3.14159265358979323846;
constexpr double MaxCents = 3;
constexpr double MaxPanError = 0.03;
constexpr double CurveSeconds = 5; // the default speed
constexpr double TickHz = 3000;

struct Signal
{
    std::vector<double> left, right;
};

// The least-squares sinusoid at angular step w (radians per sample) through x[from, to): its
// amplitude and the energy it leaves unexplained.
struct Fit
{
    double amplitude;
    double residual; // root mean square
};
Fit fitAt(const std::vector<double> &x, std::size_t from, std::size_t to, double w)
{
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0, xx = 0;
    for (std::size_t n = from; n < to; ++n) {
        const double s = std::sin(w * double(n - from)), c = std::cos(w * double(n - from));
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[n] * s;
        xc += x[n] * c;
        xx += x[n] * x[n];
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    const double explained = a * xs + b * xc;
    return {std::hypot(a, b), std::sqrt(std::max(0.0, xx - explained) / double(to - from))};
}

// The frequency of the strongest sinusoid in x[from, to): a coarse search over 40 Hz ... 4.2 kHz
// in steps of 1 %, then a golden-section search of the least-squares fit.
double frequencyOf(const std::vector<double> &x, std::size_t from, std::size_t to)
{
    double best = 0, bestAmplitude = -1;
    for (double f = 40; f < 4200; f *= 1.01) {
        const double amplitude = fitAt(x, from, to, 2 * Pi * f / Rate).amplitude;
        if (amplitude > bestAmplitude) {
            bestAmplitude = amplitude;
            best = f;
        }
    }
    double lo = best / 1.015, hi = best * 1.015;
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 60; ++i) {
        const double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
        if (fitAt(x, from, to, 2 * Pi * m1 / Rate).amplitude > fitAt(x, from, to, 2 * Pi * m2 / Rate).amplitude)
            hi = m2;
        else
            lo = m1;
    }
    return (lo + hi) / 2;
}

// The amplitude at TickHz in x[from, to) through a Hann window.
double tickLevel(const std::vector<double> &x, std::size_t from, std::size_t to)
{
    std::complex<double> sum = 0;
    double weights = 0;
    for (std::size_t n = from; n < to && n < x.size(); ++n) {
        const double w = 0.5 - 0.5 * std::cos(2 * Pi * double(n - from) / double(to - from));
        sum += w * x[n] * std::polar(1.0, -2 * Pi * TickHz * double(n) / Rate);
        weights += w;
    }
    return 2 * std::abs(sum) / weights;
}

bool readChart(const char *path, reference::Chart &chart)
{
    std::ifstream in(path);
    std::string key;
    int found = 0;
    while (in >> key) {
        if (key == "start")
            in >> chart.startDay;
        else if (key == "current")
            in >> chart.currentDay;
        else if (key == "daywidth")
            in >> chart.dayWidthPosition;
        else if (key == "scroll")
            in >> chart.scrollPosition;
        else if (key == "origin")
            in >> chart.originX >> chart.originY;
        else if (key == "omegas")
            in >> chart.omegas[0] >> chart.omegas[1] >> chart.omegas[2];
        else
            return false;
        ++found;
    }
    return found == 6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: soundcheck CHART RECORDING [ALLOWED]\n";
        return 2;
    }
    const int allowed = argc == 4 ? std::atoi(argv[3]) : 0;
    reference::Chart chart;
    if (!readChart(argv[1], chart)) {
        std::cerr << "soundcheck: cannot read the chart from " << argv[1] << "\n";
        return 2;
    }
    std::ifstream raw(argv[2], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    Signal sound;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const auto sample = [&](std::size_t at) {
            return double(std::int16_t(std::uint16_t(std::uint8_t(bytes[at])) | std::uint16_t(bytes[at + 1]) << 8))
                   / 32768;
        };
        sound.left.push_back(sample(i));
        sound.right.push_back(sample(i + 2));
    }
    std::vector<double> mono(sound.left.size());
    for (std::size_t n = 0; n < mono.size(); ++n)
        mono[n] = sound.left[n] + sound.right[n];
    std::printf("recording: %.2f s\n", double(mono.size()) / Rate);

    // The curves: runs of sound apart by at least half a second of silence.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    const std::size_t gap = std::size_t(0.5 * Rate);
    std::size_t lastLoud = 0;
    bool inRun = false;
    for (std::size_t n = 0; n < mono.size(); ++n) {
        if (std::fabs(sound.left[n]) + std::fabs(sound.right[n]) < 0.002)
            continue;
        if (!inRun || n - lastLoud > gap) {
            if (inRun)
                runs.back().second = lastLoud + 1;
            runs.push_back({n, n});
            inRun = true;
        }
        lastLoud = n;
    }
    if (inRun)
        runs.back().second = lastLoud + 1;

    const int half = chart.days();
    const int count = 2 * half + 1;
    const double length = std::clamp(CurveSeconds / count, 0.03, 0.25);
    std::printf("%d tones a curve, %.1f ms each; %zu runs of sound\n", count, length * 1000, runs.size());
    if (runs.size() != 4) {
        std::printf("FAIL: %zu runs of sound where the four curves should be\n", runs.size());
        return 1;
    }
    const char *names[] = {"physical", "emotional", "intellectual", "sum"};
    int failures = 0, tones = 0, noisy = 0, ticks = 0;
    double worstCents = 0, worstPan = 0;
    for (int curve = 0; curve < 4; ++curve) {
        const auto [first, end] = runs[std::size_t(curve)];
        const double seconds = double(end - first) / Rate;
        if (std::fabs(seconds - count * length) > 0.02) {
            std::printf("FAIL: %s lasts %.3f s, not %.3f s\n", names[curve], seconds, count * length);
            ++failures;
            continue;
        }
        std::size_t previous = first;
        for (int k = -half; k <= half; ++k) {
            const std::int64_t day = chart.scrollPosition + k;
            const long double t = static_cast<long double>(chart.currentDay - chart.startDay + day);
            long double value;
            if (curve == 3)
                value = (reference::sine(t * chart.omegas[0]) + reference::sine(t * chart.omegas[1]))
                        + reference::sine(t * chart.omegas[2]);
            else
                value = reference::sine(t * chart.omegas[curve]);
            const double expected = 440 * std::pow(2.0, double(value));
            // Where this tone starts: one tone length after the last one's start, moved to the
            // quietest point near there (the two tones' fades meet at zero), which keeps the grid on
            // the sound should the service have moved it by a few samples.
            std::size_t start = first;
            if (k > -half) {
                const auto expectedStart = previous + std::size_t(std::llround(length * Rate));
                const auto reach = std::size_t(0.004 * Rate), window = std::size_t(0.0015 * Rate);
                double quietest = 1e300;
                for (std::size_t at = expectedStart - reach; at <= expectedStart + reach; ++at) {
                    double energy = 0;
                    for (std::size_t n = at - window / 2; n < at + window / 2; ++n)
                        energy += mono[n] * mono[n];
                    if (energy < quietest) {
                        quietest = energy;
                        start = at;
                    }
                }
            }
            previous = start;
            const auto from = start + std::size_t(0.018 * Rate);
            const auto to = start + std::size_t((length - 0.008) * Rate);
            const double f = frequencyOf(mono, from, to);
            const double cents = 1200 * std::log2(f / expected);
            const double w = 2 * Pi * f / Rate;
            const Fit left = fitAt(sound.left, from, to, w), right = fitAt(sound.right, from, to, w);
            const Fit both = fitAt(mono, from, to, w);
            const double pan = std::atan2(right.amplitude, left.amplitude) * 4 / Pi - 1;
            const double expectedPan = double(k) / half;
            const bool hasStatic = both.residual / (both.amplitude / std::sqrt(2.0)) > 0.05;
            const bool tickAt0 = tickLevel(mono, start - 22, start + std::size_t(0.0035 * Rate)) > 0.08;
            const bool tickAt8 = tickLevel(mono, start + std::size_t(0.0075 * Rate), start + std::size_t(0.0115 * Rate))
                                 > 0.08;
            std::string problems;
            if (std::fabs(cents) > MaxCents)
                problems += " pitch";
            if (std::fabs(pan - expectedPan) > MaxPanError)
                problems += " pan";
            if (std::fabs(value) > 0.01L && hasStatic != (value < 0))
                problems += " static";
            // A tone near the tick's own pitch would read as a tick.
            if (expected < 2200 && (tickAt0 != (k % 7 == 0) || tickAt8 != (k == 0)))
                problems += " tick";
            std::printf("%-12s day %4lld value %+.4f: %8.2f Hz (%+.2f cents), pan %+.3f (%+.3f)%s%s%s%s\n",
                        names[curve], static_cast<long long>(day), double(value), f, cents, pan, expectedPan,
                        hasStatic ? ", static" : "", tickAt0 ? ", tick" : "", tickAt8 ? ", second tick" : "",
                        problems.empty() ? "" : ("   FAIL:" + problems).c_str());
            failures += !problems.empty();
            ++tones;
            noisy += hasStatic;
            ticks += tickAt0 + tickAt8;
            worstCents = std::max(worstCents, std::fabs(cents));
            worstPan = std::max(worstPan, std::fabs(pan - expectedPan));
        }
    }
    std::printf("%d tones, %d with static, %d ticks; largest pitch error %.2f cents, largest pan error %.4f; "
                "%d mismatches\n",
                tones, noisy, ticks, worstCents, worstPan, failures);
    return failures <= allowed && tones == 4 * count ? 0 : 1;
}
