/*
 * Supplies the charts on which the rows and the drawn curves are compared with the independent
 * reference. Each table entry holds plain day numbers, slider positions and frequencies; these are
 * turned into controls, and the controls are refreshed into a chart state. The reference reads the
 * plain values directly, so both sides start from the same inputs but share no arithmetic.
 */
#pragma once

// A table of charts for the tests that check the chart against referencerows.h, and the chart state
// each one gives, made through the program's own refresh as a redraw makes it.

#include "chart/chartstate.h"
#include "referencerows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvara {

// The three frequencies as the period dialog makes them: 6.2832 over the period in days.
inline reference::Chart chartWith(double physicalDays, double emotionalDays, double intellectualDays)
{
    reference::Chart chart;
    chart.omegas[0] = double(6.2832L / physicalDays);
    chart.omegas[1] = double(6.2832L / emotionalDays);
    chart.omegas[2] = double(6.2832L / intellectualDays);
    return chart;
}

struct Case
{
    std::string name;
    reference::Chart chart;
};

inline std::vector<Case> cases()
{
    constexpr std::int32_t Birth = 725851; // 24 April 1988, the designed start date
    constexpr std::int32_t Today = 739965; // 15 December 2026
    std::vector<Case> table;
    // The chart is taken by value, so filling in the dates and positions leaves the shared
    // frequency sets untouched for later entries.
    const auto add = [&](std::string name, reference::Chart chart, std::int32_t start, std::int32_t current,
                         int dayWidth, int unitHeight, int scroll) {
        chart.startDay = start;
        chart.currentDay = current;
        chart.dayWidthPosition = dayWidth;
        chart.unitHeightPosition = unitHeight;
        chart.scrollPosition = scroll;
        table.push_back({std::move(name), chart});
    };
    const reference::Chart defaults = chartWith(23.6884, 28.4261, 33.1638);
    add("design state", defaults, Birth, Today, 2, 22, 0);
    add("design state, widest days", defaults, Birth, Today, 22, 22, 0);
    add("design state, flattest units", defaults, Birth, Today, 2, 2, 0);
    add("100 days before", defaults, Birth, Today, 5, 13, -100);
    add("37 days before", defaults, Birth, Today, 11, 7, -37);
    add("58 days after", defaults, Birth, Today, 3, 19, 58);
    add("100 days after", defaults, Birth, Today, 17, 22, 100);
    add("same day", defaults, Today, Today, 2, 22, 0);
    // The day difference is -4000 here, so the sines get negative arguments.
    add("start after the current date", defaults, Today + 4000, Today, 4, 16, 12);
    add("start in 1901, current date in 2068", defaults, 694100, 754900, 2, 22, -64);
    // 36200 - 693594 is negative, so this start date's time of day is subtracted instead of added.
    add("start in the year 100", defaults, 36200, Today, 9, 20, 3);
    const reference::Chart stored = chartWith(23, 28, 33);
    add("stored whole-day periods", stored, Birth, Today, 6, 22, -8);
    // A period of 0.5 days at day step 6 leaves three columns to a cycle, so neighbouring rows
    // jump widely.
    const reference::Chart unusual = chartWith(0.5, 99.9999, 7.25);
    add("stored short and long periods", unusual, Birth, Today, 2, 22, 41);
    add("stored short and long periods, wide", unusual, 700000, Today, 20, 9, -91);
    reference::Chart flat = defaults;
    flat.omegas[1] = 0;
    flat.omegas[2] = -flat.omegas[2];
    add("a flat and a negative frequency", flat, Birth, Today, 7, 22, 0);
    reference::Chart huge = defaults;
    // 2^63 is about 9.22e18, which 1e15 radians per day passes after day 9223; this chart's days
    // run from 14032 to 14156.
    huge.omegas[2] = 1e15; // beyond 2^63 radians for most days: on the axis there
    add("a frequency whose argument passes 2^63", huge, Birth, Today, 2, 22, -20);
    return table;
}

inline ChartControls controlsOf(const reference::Chart &chart)
{
    ChartControls controls;
    // The two fractions differ on purpose: for the design dates the values are 46371.25 -
    // 32257.718 = 14113.53 apart, while the day numbers differ by 14114. Truncating the plain
    // difference would be a day short.
    controls.startDate = reference::dateTimeOf(chart.startDay, 0.718473125); // times of day count for nothing
    controls.currentDate = reference::dateTimeOf(chart.currentDay, 0.25);
    controls.dayWidthPosition = chart.dayWidthPosition;
    controls.unitHeightPosition = chart.unitHeightPosition;
    controls.scrollPosition = chart.scrollPosition;
    return controls;
}

inline ChartState stateOf(const reference::Chart &chart)
{
    ChartState state;
    // The origin and the frequencies are not among the controls, so they are copied into the state
    // directly, on either side of the refresh.
    state.OriginX = chart.originX;
    state.OriginY = chart.originY;
    refresh(state, controlsOf(chart));
    state.PhysicalOmega = chart.omegas[0];
    state.EmotionalOmega = chart.omegas[1];
    state.IntellectualOmega = chart.omegas[2];
    return state;
}

} // namespace kelvara
