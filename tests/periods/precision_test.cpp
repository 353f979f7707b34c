// A thread whose x87 unit rounds to 53 bits (a new thread on Windows) reads the period fields, stores
// the frequencies and finds the dates of date-time values as the main thread does. The expected
// values are worked out with exact rational arithmetic, rounded as the x87 unit rounds at a 64-bit
// significand and then to double; at 53 bits without the guard every case below comes out otherwise.
#include "base/datetime.h"
#include "chart/chartstate.h"
#include "periods/mymasktoreal.h"
#include "periods/periodset.h"
#include "settings/settingsstore.h"
#include "tests/app/memoryregistry.h"
#include "tests/support/x87control.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace kelvara {
namespace {

TEST(LowerPrecision, PeriodFieldsGiveTheStoredFrequencyBytes)
{
    struct Case
    {
        const char *text;
        double period;
        std::uint64_t storedFrequency; // the bytes of "tf", little-endian, as a number
    };
    const Case cases[] = {
        // At 53 bits the reading itself rounds otherwise (0x1.035a858793ddap+0).
        {"01.0131", 0x1.035a858793dd9p+0, 0x4018cecd22305d66},
        // The same reading; at 53 bits the division rounds otherwise (...e93).
        {"01.6125", 0x1.9cccccccccccdp+0, 0x400f2c26ac821e94},
        {"23.6884", 0x1.7b03afb7e9100p+4, 0x3fd0f9c0e9c6cacc},
    };
    const DoublePrecisionThread lowered;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const double period = mymasktoreal(c.text);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(period), std::bit_cast<std::uint64_t>(c.period));
        ChartState state;
        applyPeriods({period, period, period}, state);
        MemoryRegistry registry;
        SettingsStore store(registry);
        EXPECT_TRUE(store.save(state, 0).empty());
        const std::vector<std::uint8_t> &stored = registry.values["tf"].data;
        ASSERT_EQ(stored.size(), 8u);
        std::uint64_t bytes = 0;
        for (int i = 7; i >= 0; --i)
            bytes = bytes << 8 | stored[std::size_t(i)];
        EXPECT_EQ(bytes, c.storedFrequency);
    }
    EXPECT_EQ(DoublePrecisionThread::precisionControl(), 2u);
}

TEST(LowerPrecision, DatesOfTheLastMillisecondOfADay)
{
    struct Case
    {
        const char *name;
        DateTime value; // just below the half millisecond before midnight
        CivilDate date;
    };
    const Case cases[] = {
        {"24 April 1988", 0x1.f807ffffff9c9p+14, {1988, 4, 24}},
        {"28 February 1919", 0x1.b57ffffffe725p+12, {1919, 2, 28}},
    };
    const DoublePrecisionThread lowered;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toTimeStamp(c.value).Time, MSecsPerDay - 1);
        EXPECT_EQ(dateOf(c.value), c.date);
    }
    EXPECT_EQ(DoublePrecisionThread::precisionControl(), 2u);
}

} // namespace
} // namespace kelvara
