/*
 * Checks that applyPeriods turns three periods into the three frequencies of a ChartState, and
 * that an error part way keeps the results already stored. Each test starts from made-up
 * frequencies, so a field that was never written can be told from one that was.
 */
#include "periods/periodset.h"

#include "base/error.h"
#include "periods/mymasktoreal.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvara {
namespace {

// Frequencies as if the settings store had loaded something else.
ChartState loadedState()
{
    ChartState state;
    state.PhysicalOmega = 1.5;
    state.EmotionalOmega = 2.5;
    state.IntellectualOmega = 3.5;
    return state;
}

TEST(ApplyPeriods, DefaultTextsGiveTheDesignedFrequenciesExactly)
{
    const PeriodSet periods{mymasktoreal("23.6884"), mymasktoreal("28.4261"), mymasktoreal("33.1638")};
    ChartState state = loadedState();
    applyPeriods(periods, state);
    EXPECT_EQ(state.PhysicalOmega, 0.2652437479947991);
    EXPECT_EQ(state.EmotionalOmega, 0.221036301145778);
    EXPECT_EQ(state.IntellectualOmega, 0.18945959148227887);
}

TEST(ApplyPeriods, SmallestPeriodGives62832)
{
    ChartState state = loadedState();
    // The other two periods only have to be valid; 1 keeps them from raising an error.
    applyPeriods({mymasktoreal("00.0001"), 1, 1}, state);
    EXPECT_EQ(state.PhysicalOmega, 62832.0);
}

// The frequencies before the zero period take their new values; that one and the later ones stay.
TEST(ApplyPeriods, ZeroPeriodStopsWithDivisionByZero)
{
    const ChartState before = loadedState();
    for (int zero = 0; zero < 3; ++zero) {
        SCOPED_TRACE("zero period at " + std::to_string(zero));
        PeriodSet periods{23.6884, 28.4261, 33.1638};
        // The pointers follow the order in which the frequencies are replaced, so the index zero
        // both picks the period to clear and divides new values from old ones below.
        double *period[] = {&periods.PhysicalPeriod, &periods.EmotionalPeriod, &periods.IntellectualPeriod};
        *period[zero] = mymasktoreal("00.0000");

        ChartState state = before;
        try {
            applyPeriods(periods, state);
            ADD_FAILURE() << "no error";
        } catch (const Error &e) {
            EXPECT_STREQ(e.what(), "Floating point division by zero");
        }
        // With zero = 1 the physical frequency becomes 0.2652437479947991, the emotional division
        // fails, and 2.5 and 3.5 stay.
        const double newValues[] = {0.2652437479947991, 0.221036301145778, 0.18945959148227887};
        const double oldValues[] = {before.PhysicalOmega, before.EmotionalOmega, before.IntellectualOmega};
        const double got[] = {state.PhysicalOmega, state.EmotionalOmega, state.IntellectualOmega};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(got[i], i < zero ? newValues[i] : oldValues[i]) << "frequency " << i;
    }
}

} // namespace
} // namespace kelvara
