/*
 * Mixes tones into one stereo buffer of doubles, then converts it to 16-bit samples. The buffer is
 * sized from the latest tone end before mixing starts, because tones and ticks are only added into
 * it. Where sounds overlap they sum, so limiting waits until the mix is complete.
 */
#include "chart/tonesynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvara {

namespace {

constexpr double Pi = std::numbers::pi;

void addTick(std::vector<double> &mix, std::size_t firstFrame)
{
    const auto frames = std::size_t(TickSeconds * SampleRate);
    for (std::size_t n = 0; n < frames; ++n) {
        const std::size_t at = firstFrame + n;
        // Tests the right-hand sample's index, so a tick running past the buffer is cut at a whole
        // frame.
        if (2 * at + 1 >= mix.size())
            return;
        const double window = 0.5 - 0.5 * std::cos(2 * Pi * double(n) / double(frames));
        const double v = TickLevel * window * std::sin(2 * Pi * TickFrequency * double(n) / SampleRate);
        // cos(pi/4), the gain a tone at pan 0 gets in each ear.
        mix[2 * at] += v * std::numbers::sqrt2 / 2;
        mix[2 * at + 1] += v * std::numbers::sqrt2 / 2;
    }
}

} // namespace

std::vector<std::int16_t> synthesize(const std::vector<Tone> &tones)
{
    double end = 0;
    for (const Tone &tone : tones)
        end = std::max(end, tone.start + tone.length);
    const auto totalFrames = std::size_t(std::ceil((end + TailSeconds) * SampleRate));
    std::vector<double> mix(2 * totalFrames, 0.0);

    std::uint32_t noise = 0x12345678u; // a fixed seed: the same chart sounds the same every time
    for (const Tone &tone : tones) {
        const auto first = std::size_t(std::llround(tone.start * SampleRate));
        const auto frames = std::size_t(std::llround(tone.length * SampleRate));
        // At most 220 frames (0.005 x 44100 = 220.5, truncated). The cap at half the tone keeps
        // the fades from overlapping; with 0 or 1 frames fade is 0 and neither division by it
        // runs.
        const auto fade = std::min(std::size_t(FadeSeconds * SampleRate), frames / 2);
        const double angle = (std::clamp(tone.pan, -1.0, 1.0) + 1) * Pi / 4;
        const double left = std::cos(angle), right = std::sin(angle);
        const double step = 2 * Pi * tone.frequency / SampleRate;
        for (std::size_t n = 0; n < frames && first + n < totalFrames; ++n) {
            double envelope = 1;
            if (n < fade)
                envelope = 0.5 - 0.5 * std::cos(Pi * double(n) / double(fade));
            else if (frames - 1 - n < fade)
                envelope = 0.5 - 0.5 * std::cos(Pi * double(frames - 1 - n) / double(fade));
            double v = std::sin(step * double(n));
            if (tone.belowZero) {
                // Wraps modulo 2^32 and runs on across tones, so their order affects the noise.
                // The top 24 bits map to [-1, 1).
                noise = noise * 1664525u + 1013904223u;
                v += StaticLevel * (double(noise >> 8) / double(1u << 24) * 2 - 1);
            }
            v *= ToneLevel * envelope;
            mix[2 * (first + n)] += v * left;
            mix[2 * (first + n) + 1] += v * right;
        }
        if (tone.centre) {
            addTick(mix, first);
            // 352 frames later; a tick lasts 132, so the two stay separate.
            addTick(mix, first + std::size_t(CentreTickGap * SampleRate));
        } else if (tone.weekTick) {
            addTick(mix, first);
        }
    }

    std::vector<std::int16_t> pcm(mix.size());
    // Clamping first keeps loud sums within -32767 ... 32767 instead of overflowing 16 bits.
    for (std::size_t i = 0; i < mix.size(); ++i)
        pcm[i] = std::int16_t(std::lround(std::clamp(mix[i], -1.0, 1.0) * 32767));
    return pcm;
}

} // namespace kelvara
