// Draws a fixed table of chart states, near-ties among them, and prints one digest per bitmap. Every
// build of the program runs it and must print exactly the committed chart-digests.txt, so a change
// that moves pixels is noticed even when it moves them in every build alike.
//
// The table is made with basic arithmetic and the chart's own sine only, so every build makes the
// same table.

#include "base/canvas.h"
#include "chart/formula.h"
#include "chart/renderer.h"
#include "periods/frequency.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace kelvara;

constexpr int ImageWidth = 745;
constexpr int ImageHeight = 513;

// xorshift64*: the same sequence on every platform.
class Sequence
{
public:
    explicit Sequence(std::uint64_t seed)
        : m_state(seed)
    {
    }
    std::uint64_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1DULL;
    }
    int between(int low, int high) { return low + int(next() % std::uint64_t(high - low + 1)); }
    double unit() { return double(next() >> 11) * 0x1p-53; } // [0, 1)

private:
    std::uint64_t m_state;
};

struct Case
{
    std::string name;
    ChartControls controls;
    double omegas[3];
};

std::uint64_t digest(const Canvas &canvas)
{
    std::uint64_t h = 0xcbf29ce484222325ULL; // FNV-1a over the pixels' bytes
    const std::size_t count = std::size_t(canvas.width()) * std::size_t(canvas.height());
    for (std::size_t n = 0; n < count; ++n) {
        std::uint32_t p = canvas.bits()[n];
        for (int b = 0; b < 4; ++b, p >>= 8)
            h = (h ^ (p & 0xFF)) * 0x100000001b3ULL;
    }
    return h;
}

ChartState stateFor(const Case &c)
{
    ChartState state;
    state.OriginX = ImageWidth / 2;
    state.OriginY = ImageHeight / 2;
    refresh(state, c.controls);
    state.PhysicalOmega = c.omegas[0];
    state.EmotionalOmega = c.omegas[1];
    state.IntellectualOmega = c.omegas[2];
    return state;
}

// Moves the physical frequency until one column's scaled sine lies next to a half-integer, where a
// last-bit difference in the sine would move the curve by a pixel.
void nudgeToTie(Case &c, Sequence &random)
{
    const ChartState state = stateFor(c);
    const std::int32_t d = dayDifference(state);
    const int k = state.OriginX / state.DayStep;
    const int i = random.between(-k * state.DayStep, k * state.DayStep);
    const long double t = (long double)(std::int64_t(state.ShiftPixels) + i) / state.DayStep + d;
    if (t == 0)
        return;
    const long double unit = state.UnitHeight;
    long double omega = c.omegas[0];
    const long double v = unit * chartSine(t * omega);
    const long double target = (long double)(std::int64_t(v < 0 ? v - 1 : v)) + 0.5L;
    for (int step = 0; step < 8; ++step) { // Newton's method with a difference quotient
        const long double h = omega * 0x1p-30L + 0x1p-60L;
        const long double f = unit * chartSine(t * omega) - target;
        const long double slope = (unit * chartSine(t * (omega + h)) - target - f) / h;
        if (slope == 0)
            break;
        omega -= f / slope;
    }
    c.omegas[0] = double(omega);
}

std::vector<Case> cases()
{
    std::vector<Case> table;
    Sequence random(0x4b656c76617261ULL);
    const double defaults[3] = {frequencyOfPeriod(DefaultPhysicalPeriod), frequencyOfPeriod(DefaultEmotionalPeriod),
                                frequencyOfPeriod(DefaultIntellectualPeriod)};
    for (int n = 0; n < 120; ++n) {
        Case c;
        c.controls.startDate = -657434.0 + random.unit() * 3000000.0; // years 100 ... 8000
        c.controls.currentDate = c.controls.startDate + (random.unit() - 0.25) * 400000.0;
        c.controls.dayWidthPosition = random.between(2, 22);
        c.controls.unitHeightPosition = random.between(2, 22);
        c.controls.scrollPosition = random.between(-100, 100);
        c.controls.colors.background = Color(random.next() & 0xFFFFFF);
        for (int w = 0; w < 3; ++w)
            c.omegas[w] = n % 3 == 0 ? defaults[w] : defaults[w] * (0.25 + 4 * random.unit());
        const bool tie = n % 2 == 1;
        if (tie)
            nudgeToTie(c, random);
        c.name = (tie ? "near-tie " : "state ") + std::to_string(n);
        table.push_back(c);
    }
    return table;
}

} // namespace

int main()
{
    for (const Case &c : cases()) {
        Canvas canvas(ImageWidth, ImageHeight);
        ChartState state = stateFor(c);
        // Each bitmap starts afresh, as the first drawing of a run does.
        ChartRenderer renderer;
        renderer.redraw(state, c.controls, canvas);
        std::printf("%s %016" PRIx64 "\n", c.name.c_str(), digest(canvas));
    }
    return 0;
}
