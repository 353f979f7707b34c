#pragma once

#include "chart/audiograph.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// The sound of a curve's tones: 16-bit stereo PCM at SampleRate, left and right interleaved.
//
// Each tone is a sine at its frequency with a raised-cosine fade of FadeSeconds at both ends, panned
// with constant power (left cos, right sin of (pan + 1) x pi/4). A tone below zero carries a soft
// white noise, StaticLevel of the tone's level, panned alike. A week tick is a click of
// TickSeconds, a Hann-windowed sine at TickFrequency in both ears at the tone's start; the centre
// day has two, CentreTickGap apart. The sound ends with TailSeconds of silence.
inline constexpr int SampleRate = 44100;
inline constexpr double ToneLevel = 0.3; // of full scale
inline constexpr double StaticLevel = 0.25;
inline constexpr double FadeSeconds = 0.005;
inline constexpr double TickFrequency = 3000;
inline constexpr double TickSeconds = 0.003;
inline constexpr double TickLevel = 0.35;
inline constexpr double CentreTickGap = 0.008;
inline constexpr double TailSeconds = 0.05;

std::vector<std::int16_t> synthesize(const std::vector<Tone> &tones);

} // namespace kelvara
