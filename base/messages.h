#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kelvara {

// Every message the program shows in a message box, in one table. "%s" stands for a name or a path,
// filled in by formatMessage().
namespace messages {
// Arithmetic faults, worded as the error report shows them.
inline constexpr const char *InvalidFloatingPointOperation = "Invalid floating point operation";
inline constexpr const char *FloatingPointDivisionByZero = "Floating point division by zero";
inline constexpr const char *FloatingPointOverflow = "Floating point overflow";
inline constexpr const char *DivisionByZero = "Division by zero";
// Anything else that reaches the error report without a message.
inline constexpr const char *UnknownError = "Unknown error";

// The period dialog: a field that does not read as a number, and what the dialog then says.
inline constexpr const char *NotAWholeNumber = "\"%s\" is not a whole number";
inline constexpr const char *WrongInput = "Wrong input. Please check numbers";
// A masked field left with a blank position; two spaces, as the field check words it.
inline constexpr const char *InvalidMaskInput = "Invalid input value.  Use escape key to abandon changes";

// The settings; %s is the value's name.
inline constexpr const char *FailedToGetData = "Failed to get data for '%s'";
inline constexpr const char *InvalidDataType = "Invalid data type for '%s'";
inline constexpr const char *FailedToSetData = "Failed to set data for '%s'";

// The settings file; %s is its path, then where it was kept.
inline constexpr const char *SettingsFileUnreadable = "Could not read the settings file '%s'";
inline constexpr const char *SettingsFileSetAside = "Could not read the settings file '%s'; it was kept as '%s'";
inline constexpr const char *SettingsFileLocked =
    "The settings file '%s' is held by another running copy of the program";
} // namespace messages

// The pattern with each "%s" replaced by the next argument; a "%s" beyond the arguments stays.
inline std::string formatMessage(std::string_view pattern, std::initializer_list<std::string_view> arguments)
{
    std::string out;
    auto argument = arguments.begin();
    for (std::size_t at = 0; at < pattern.size();) {
        const std::size_t mark = pattern.find("%s", at);
        if (mark == std::string_view::npos || argument == arguments.end()) {
            out += pattern.substr(at);
            break;
        }
        out += pattern.substr(at, mark - at);
        out += *argument++;
        at = mark + 2;
    }
    return out;
}

} // namespace kelvara
