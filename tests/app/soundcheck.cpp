// Checks a recording of the chart's sound against the chart worked out again from referencerows.h:
//     soundcheck CHART RECORDING REFERENCE [ALLOWED]
//     soundcheck --play-reference SINK
// CHART is what the window test wrote (dates, day width, scroll position, origin, frequencies);
// RECORDING is 16-bit little-endian stereo at 44100 Hz, as recorded from the sound server's monitor.
// The four curves must come in order, one tone per shown day; each tone's pitch within MaxCents of
// 440 Hz x 2^value, its pan within MaxPanError of the day's place, static with it exactly when the
// value is below zero, and the week ticks and the centre's double tick where they belong. The
// sound's design (tone length, the tick's pitch and place) is stated here again, not taken from the
// program. Prints one line per tone and a summary; exits 1 on more mismatched tones than ALLOWED
// (default 0), 2 on bad input.
//
// A busy machine stalls every process now and then, the sound server's included, and a stream that
// is not refilled in time comes back with silence in it. So a reference tone plays beside the chart,
// through a sink of its own, and is recorded at the same time (REFERENCE, 16-bit mono): a silence in
// the chart's sound that the reference shows too, at about the same time, is the machine's, and the
// tones it falls in are not judged; those the reference does not show are the program's, and fail,
// unless they are short and come about as often as the reference's own.
// --play-reference plays that tone to SINK until it is ended, as the program plays: PulseAudio's
// simple API, written 20 ms at a time into a 160 ms target buffer (pacat, a client made otherwise,
// rode out stalls that emptied the program's stream).

#include "referencerows.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <pulse/simple.h>

namespace {

constexpr double Rate = 44100;
constexpr double Pi = 3.14159265358979323846;
constexpr double MaxCents = 3;
constexpr double MaxPanError = 0.03;
constexpr double CurveSeconds = 5; // the default speed
constexpr double TickHz = 3000;
// The reference: 1000 Hz at 44100 Hz is 1000 whole periods a second, so one second repeats seamlessly.
constexpr double ReferenceHz = 1000;
constexpr double ReferenceLevel = 0.25;
// The two recordings start a few milliseconds apart, and each stream refills at its own pace after
// a stall: a silence counts as the machine's when the reference stalled within this much of it.
constexpr double StallSlack = 0.3;
// Silence inserted by a stall comes in the server's blocks: 20 ms and more with PulseAudio's null
// sink, 2.9 ms (128 frames) with PipeWire 1.4's; the fades between two tones are quiet for about half
// a millisecond.
constexpr double MinGap = 0.0015;
constexpr double Quiet = 0.002;
// A silence of a stream's own shorter than this is a hiccup of a loaded server; a program may have as
// many as the reference had on its own, and this many more.
constexpr double HiccupSeconds = 0.05;
constexpr int SpareHiccups = 2;

struct Span
{
    std::size_t from, to; // samples, [from, to)
    std::size_t length() const { return to - from; }
};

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

std::vector<char> readFile(const char *path)
{
    std::ifstream raw(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>()};
}

double sampleAt(const std::vector<char> &bytes, std::size_t at)
{
    return double(std::int16_t(std::uint16_t(std::uint8_t(bytes[at])) | std::uint16_t(bytes[at + 1]) << 8)) / 32768;
}

// The runs of at least MinGap where loud(n) is false, within [from, to).
std::vector<Span> silences(std::size_t from, std::size_t to, const std::function<bool(std::size_t)> &loud)
{
    std::vector<Span> found;
    const auto shortest = std::size_t(MinGap * Rate);
    std::size_t quietFrom = from;
    for (std::size_t n = from; n <= to; ++n) {
        if (n < to && !loud(n))
            continue;
        if (n - quietFrom >= shortest)
            found.push_back({quietFrom, n});
        quietFrom = n + 1;
    }
    return found;
}

// Where the reference stream was interrupted, from its first sound on: silences, and breaks of the
// sine's recurrence x[n+1] + x[n-1] = 2 cos(w) x[n] (a jump of its phase).
std::vector<Span> referenceStalls(const std::vector<double> &x)
{
    std::size_t first = 0;
    while (first < x.size() && std::fabs(x[first]) < ReferenceLevel / 2)
        ++first;
    std::vector<Span> stalls = silences(first, x.size(), [&](std::size_t n) { return std::fabs(x[n]) >= Quiet; });
    const double c = 2 * std::cos(2 * Pi * ReferenceHz / Rate);
    for (std::size_t n = first + 1; n + 1 < x.size(); ++n)
        if (std::fabs(x[n + 1] + x[n - 1] - c * x[n]) > 0.01)
            stalls.push_back({n - 1, n + 2});
    std::sort(stalls.begin(), stalls.end(), [](const Span &a, const Span &b) { return a.from < b.from; });
    // One stall breaks the recurrence at both ends of its silence: one event.
    std::vector<Span> events;
    for (const Span &stall : stalls) {
        if (!events.empty() && stall.from <= events.back().to + std::size_t(0.01 * Rate))
            events.back().to = std::max(events.back().to, stall.to);
        else
            events.push_back(stall);
    }
    return events;
}

bool overlapsAny(const Span &span, const std::vector<Span> &spans, std::size_t slack)
{
    return std::any_of(spans.begin(), spans.end(),
                       [&](const Span &s) { return s.from <= span.to + slack && span.from <= s.to + slack; });
}

int playReference(const char *sink)
{
    constexpr std::uint32_t Milliseconds = 20, BytesPerMs = std::uint32_t(Rate) * 2 / 1000;
    const pa_sample_spec format{PA_SAMPLE_S16LE, std::uint32_t(Rate), 1};
    pa_buffer_attr buffer{};
    buffer.maxlength = buffer.prebuf = buffer.minreq = buffer.fragsize = std::uint32_t(-1);
    buffer.tlength = BytesPerMs * 8 * Milliseconds;
    int error = 0;
    pa_simple *stream = pa_simple_new(nullptr, "Kelvara test", PA_STREAM_PLAYBACK, sink, "Reference", &format, nullptr,
                                      &buffer, &error);
    if (!stream) {
        std::cerr << "soundcheck: cannot play to " << sink << ": " << error << "\n";
        return 1;
    }
    std::vector<std::int16_t> second(static_cast<std::size_t>(Rate));
    for (std::size_t n = 0; n < second.size(); ++n) {
        const double value = ReferenceLevel * std::sin(2 * Pi * ReferenceHz * double(n) / Rate);
        second[n] = std::int16_t(std::lround(value * 32767));
    }
    std::vector<std::int16_t> piece(BytesPerMs * Milliseconds / 2);
    for (std::size_t at = 0;; at = (at + piece.size()) % second.size()) {
        for (std::size_t n = 0; n < piece.size(); ++n)
            piece[n] = second[(at + n) % second.size()];
        if (pa_simple_write(stream, piece.data(), piece.size() * 2, &error) < 0)
            break;
    }
    pa_simple_free(stream);
    return 0;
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
    if (argc == 3 && std::string(argv[1]) == "--play-reference")
        return playReference(argv[2]);
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: soundcheck CHART RECORDING REFERENCE [ALLOWED] | soundcheck --play-reference SINK\n";
        return 2;
    }
    const int allowed = argc == 5 ? std::atoi(argv[4]) : 0;
    reference::Chart chart;
    if (!readChart(argv[1], chart)) {
        std::cerr << "soundcheck: cannot read the chart from " << argv[1] << "\n";
        return 2;
    }
    const std::vector<char> bytes = readFile(argv[2]);
    Signal sound;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        sound.left.push_back(sampleAt(bytes, i));
        sound.right.push_back(sampleAt(bytes, i + 2));
    }
    std::vector<double> mono(sound.left.size());
    for (std::size_t n = 0; n < mono.size(); ++n)
        mono[n] = sound.left[n] + sound.right[n];
    const std::vector<char> referenceBytes = readFile(argv[3]);
    std::vector<double> referenceSound;
    for (std::size_t i = 0; i + 1 < referenceBytes.size(); i += 2)
        referenceSound.push_back(sampleAt(referenceBytes, i));
    const std::vector<Span> stalls = referenceStalls(referenceSound);
    const auto slack = std::size_t(StallSlack * Rate);
    std::printf("recording: %.2f s; reference: %.2f s, stalled %zu times", double(mono.size()) / Rate,
                double(referenceSound.size()) / Rate, stalls.size());
    for (const Span &stall : stalls)
        std::printf("%s %.3f s (%.1f ms)", &stall == stalls.data() ? ":" : ",", double(stall.from) / Rate,
                    double(stall.length()) * 1000 / Rate);
    std::printf("\n");
    const auto loud = [&](std::size_t n) { return std::fabs(sound.left[n]) + std::fabs(sound.right[n]) >= Quiet; };

    // The curves: runs of sound apart by at least half a second of silence.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    const std::size_t gap = std::size_t(0.5 * Rate);
    std::size_t lastLoud = 0;
    bool inRun = false;
    for (std::size_t n = 0; n < mono.size(); ++n) {
        if (!loud(n))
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
    // A stall of half a second or more splits a curve; the pause between two curves is longer.
    for (std::size_t i = 1; i < runs.size();) {
        const Span between{runs[i - 1].second, runs[i].first};
        if (double(between.length()) / Rate < 0.9 && overlapsAny(between, stalls, slack)) {
            runs[i - 1].second = runs[i].second;
            runs.erase(runs.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }

    const int half = chart.days();
    const int count = 2 * half + 1;
    const double length = std::clamp(CurveSeconds / count, 0.03, 0.25);
    std::printf("%d tones a curve, %.1f ms each; %zu runs of sound\n", count, length * 1000, runs.size());
    if (runs.size() != 4) {
        std::printf("FAIL: %zu runs of sound where the four curves should be\n", runs.size());
        return 1;
    }
    // Silences inside the curves: a stall's, or a dropout of the program's own. Loaded, PulseAudio and
    // PipeWire alike also leave one stream without data for a block or so (3 to 20 ms) at moments of
    // its own: short silences of the program alone count as the machine's where they come no more
    // often than the reference's own did while the curves played, with a few to spare for chance. A
    // long one is always the program's.
    const auto hiccup = std::size_t(HiccupSeconds * Rate);
    std::vector<std::vector<Span>> gapsOf;
    int programHiccups = 0, referenceAlone = 0;
    for (const auto &[first, end] : runs) {
        gapsOf.push_back(silences(first, end, loud));
        for (const Span &gap : gapsOf.back())
            programHiccups += gap.length() < hiccup && !overlapsAny(gap, stalls, slack);
    }
    for (const Span &stall : stalls) {
        bool inCurve = false, shared = false;
        for (std::size_t curve = 0; curve < runs.size(); ++curve) {
            inCurve = inCurve || overlapsAny(stall, {{runs[curve].first, runs[curve].second}}, 0);
            shared = shared || overlapsAny(stall, gapsOf[curve], slack);
        }
        referenceAlone += inCurve && !shared;
    }
    const bool hiccupsAsTheReference = programHiccups <= referenceAlone + SpareHiccups;
    std::printf("short silences in the curves: %d the program's alone, %d the reference's alone\n", programHiccups,
                referenceAlone);
    const auto machineMade = [&](const Span &gap) {
        return overlapsAny(gap, stalls, slack) || (gap.length() < hiccup && hiccupsAsTheReference);
    };
    const char *names[] = {"physical", "emotional", "intellectual", "sum"};
    int failures = 0, tones = 0, noisy = 0, ticks = 0, unjudged = 0;
    double worstCents = 0, worstPan = 0;
    const auto toneSamples = std::size_t(std::llround(length * Rate));
    // How far from the grid a tone's start is looked for, and the window of its quietest point.
    const auto reach = std::size_t(0.004 * Rate), window = std::size_t(0.0015 * Rate);
    for (int curve = 0; curve < 4; ++curve) {
        const auto [first, end] = runs[std::size_t(curve)];
        const std::vector<Span> &gaps = gapsOf[std::size_t(curve)];
        std::size_t inserted = 0;
        for (const Span &gap : gaps) {
            const char *whose = "NOT in the reference";
            if (overlapsAny(gap, stalls, slack))
                whose = "as in the reference (a stall of the machine)";
            else if (machineMade(gap))
                whose = "not in the reference, which had as many short ones of its own";
            std::printf("%s: %.1f ms of silence at %.3f s, %s\n", names[curve], double(gap.length()) * 1000 / Rate,
                        double(gap.from) / Rate, whose);
            inserted += gap.length();
        }
        const double seconds = double(end - first - inserted) / Rate;
        if (std::fabs(seconds - count * length) > 0.02) {
            std::printf("FAIL: %s lasts %.3f s without its silences, not %.3f s\n", names[curve], seconds,
                        count * length);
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
                // A silence in the last tone put off the rest of it.
                std::size_t delay = 0;
                for (const Span &gap : gaps)
                    if (gap.to > previous && gap.from < previous + toneSamples + delay)
                        delay += gap.to - std::max(gap.from, previous);
                const auto expectedStart = previous + toneSamples + delay;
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
            std::size_t toneEnd = start + toneSamples;
            bool stalled = false, dropout = false;
            // A tone that starts as a silence ends has its start, and its tick, where the grid search
            // found them, within its reach: it counts as one the silence fell in.
            for (const Span &gap : gaps)
                if (gap.to + reach > start && gap.from < toneEnd) {
                    toneEnd += gap.to - std::min(gap.to, std::max(gap.from, start));
                    (machineMade(gap) ? stalled : dropout) = true;
                }
            if (stalled && !dropout) {
                std::printf("%-12s day %4lld: not judged, the machine stalled in it\n", names[curve],
                            static_cast<long long>(chart.scrollPosition + k));
                ++tones;
                ++unjudged;
                continue;
            }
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
            if (dropout)
                problems += " dropout";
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
                "%d mismatches; %d not judged for a stall of the machine\n",
                tones, noisy, ticks, worstCents, worstPan, failures, unjudged);
    // A play the machine stalled through most of tells nothing about the program.
    if (2 * unjudged > tones) {
        std::printf("FAIL: the machine stalled in more than half the tones\n");
        return 1;
    }
    return failures <= allowed && tones == 4 * count ? 0 : 1;
}
