#pragma once

#include "chart/chartstate.h"

namespace kelvara {

// The three cycle periods in days, 0 until the period dialog's first OK; never stored.
struct PeriodSet
{
    double PhysicalPeriod = 0;
    double EmotionalPeriod = 0;
    double IntellectualPeriod = 0;
};

// Sets PhysicalOmega, EmotionalOmega and IntellectualOmega, in this order, to the frequencies of the
// periods. A period of 0 throws Error("Floating point division by zero"): the frequencies before it
// keep their new values, that one and the later ones their old ones.
void applyPeriods(const PeriodSet &periods, ChartState &state);

} // namespace kelvara
