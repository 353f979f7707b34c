#pragma once

#include "base/datetime.h"
#include "chart/chartstate.h"

#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

class Registry;

// What a load leaves for the error report, one message per report, in order. Empty when every
// setting was read, or was simply absent (a first run).
struct SettingsLoadResult
{
    std::vector<std::string> messages;
};

// The four settings, key "Kelvara\reg" below the current user: "tf", "te", "ti" (the three angular
// frequencies) and "start" (the start picker's date-time value), each an 8-byte REG_BINARY holding
// a little-endian IEEE double. Read and written in that order; the key is open only during a use.
class SettingsStore
{
public:
    static constexpr const char *KeyPath = "Kelvara\\reg";
    // The start picker's designed value: 24 April 1988, 17:14:36.
    static constexpr DateTime DesignedStart = 32257.718473125;

    explicit SettingsStore(Registry &registry);

    // The start-up load. Every field is always set: a value that is absent takes its default
    // silently; one that exists but cannot be read takes its default and its message is returned;
    // a start date the picker cannot show takes DesignedStart. Frequencies load as stored, NaN and
    // infinities included. Never throws but for lack of memory.
    [[nodiscard]] SettingsLoadResult load(ChartState &state, DateTime &start);

    // The close query's save: "tf", "te", "ti", "start" in this order. Throws
    // Error("Failed to set data for '<name>'") at the first value that cannot be written, the values
    // before it staying written. Returns notices for the user that do not stop the close (a settings
    // file that could not be read was set aside, for instance).
    [[nodiscard]] std::vector<std::string> save(const ChartState &state, DateTime start);

    // The frequencies of the period dialog's default periods.
    static double defaultPhysicalOmega();
    static double defaultEmotionalOmega();
    static double defaultIntellectualOmega();

    // Whether the start picker can show the value: finite, 1 January 1601 to 31 December 9999.
    static bool isShowableStart(DateTime value);

private:
    Registry &m_registry;
};

} // namespace kelvara
