/*
 * Fills the chart state's three angular frequencies from the periods, storing each quotient before
 * the next call can throw.
 */
#include "periods/periodset.h"

#include "periods/frequency.h"

namespace kelvara {

void applyPeriods(const PeriodSet &periods, ChartState &state)
{
    state.PhysicalOmega = frequencyOfPeriod(periods.PhysicalPeriod);
    state.EmotionalOmega = frequencyOfPeriod(periods.EmotionalPeriod);
    state.IntellectualOmega = frequencyOfPeriod(periods.IntellectualPeriod);
}

} // namespace kelvara
