#pragma once

#include "base/color.h"
#include "base/datetime.h"

#include <cstdint>

namespace kelvara {

// Every number the chart is drawn from. One instance lives for the whole run, zero until set:
// the refresh writes the stamps, DayStep, UnitHeight and ShiftPixels at every redraw, the main
// window's creation handler sets the origin once, and the frequencies come from the settings store
// and the period dialog.
struct ChartState
{
    TimeStamp StartStamp;         // DateTimePicker1; only the Date half takes part
    TimeStamp CurrentStamp;       // DateTimePicker2
    std::int32_t ShiftPixels = 0; // scroll position x DayStep, -6600 ... 6600
    std::int32_t OriginX = 0;     // chart image width div 2
    std::int32_t OriginY = 0;     // chart image height div 2
    std::int8_t DayStep = 0;      // pixels per day: low 8 bits of TrackBar2 x 3, read sign-widened
    std::int8_t UnitHeight = 0;   // pixels per unit of amplitude: low 8 bits of TrackBar1 x 3
    double PhysicalOmega = 0;     // radians per day
    double EmotionalOmega = 0;
    double IntellectualOmega = 0;
};

// The colours the chart is drawn in; as constructed, the colour boxes' designed choices.
struct ChartColors
{
    Color background = colors::Black;    // ColorBox4
    Color physical = rgb(255, 255, 0);   // ColorBox1
    Color emotional = rgb(255, 0, 0);    // ColorBox2
    Color intellectual = rgb(0, 255, 0); // ColorBox3
    Color summary = colors::White;       // ColorBox5
};

// The values of the main window's controls that a redraw reads, taken when the redraw starts.
struct ChartControls
{
    DateTime startDate = 0;      // DateTimePicker1
    DateTime currentDate = 0;    // DateTimePicker2
    int dayWidthPosition = 2;    // TrackBar2, 2 ... 22
    int unitHeightPosition = 22; // TrackBar1, 2 ... 22
    int scrollPosition = 0;      // ScrollBar1, -100 ... 100
    ChartColors colors;
};

// Refreshes, in this order, StartStamp, CurrentStamp, DayStep, UnitHeight and ShiftPixels from the
// controls' values. Afterwards ShiftPixels / DayStep equals the scroll position exactly.
void refresh(ChartState &state, const ChartControls &controls);

// d: calendar days from the start date to the current date, negative when the start is later.
std::int32_t dayDifference(const ChartState &state);

} // namespace kelvara
