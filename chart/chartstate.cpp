#include "chart/chartstate.h"

namespace kelvara {

namespace {
// The fields are 8 bits wide: keep the low byte of the product and read it back with its sign.
std::int8_t lowByte(int value)
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
}
} // namespace

void refresh(ChartState &state, const ChartControls &controls)
{
    state.StartStamp = toTimeStamp(controls.startDate);
    state.CurrentStamp = toTimeStamp(controls.currentDate);
    state.DayStep = lowByte(controls.dayWidthPosition * 3);
    state.UnitHeight = lowByte(controls.unitHeightPosition * 3);
    state.ShiftPixels = controls.scrollPosition * state.DayStep;
}

std::int32_t dayDifference(const ChartState &state)
{
    // 32-bit like every integer step of the chart; wraps rather than overflowing for absurd stamps.
    return static_cast<std::int32_t>(std::int64_t(state.CurrentStamp.Date) - state.StartStamp.Date);
}

} // namespace kelvara
