/*
 * Keeps four doubles in a registry key as eight little-endian bytes each. Both load() and save()
 * hold a KeyUse while they work, so the key is closed at each exit, a thrown error included, and
 * both collect the backend's notices right after opening. They differ on trouble: load() falls
 * back to defaults and gathers messages, while save() throws at the first value it cannot write.
 */
#include "settings/settingsstore.h"

#include "base/error.h"
#include "periods/frequency.h"
#include "settings/registry.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace kelvara {
namespace {

// Absent and Unreadable both lead to the default value, but only Unreadable gives load() a message
// to report.
enum class ReadStatus
{
    Read,
    Absent,
    Unreadable
};

struct ReadResult
{
    // Absent as the default lets an empty ReadResult stand for "nothing there, nothing to report".
    ReadStatus status = ReadStatus::Absent;
    double value = 0;
    std::string message; // when Unreadable
};

ReadResult readDouble(Registry &registry, const char *name)
{
    std::array<std::uint8_t, 8> bytes{};
    // The buffer holds exactly one double, so a longer value comes back as MoreData and a shorter
    // one as Success with a smaller size; both end as Unreadable.
    const QueryResult query = registry.query(name, bytes.data(), std::uint32_t(bytes.size()));
    switch (query.status) {
    case QueryStatus::NotFound:
        return {};
    case QueryStatus::MoreData:
    case QueryStatus::Failed:
        return {ReadStatus::Unreadable, 0, formatMessage(messages::FailedToGetData, {name})};
    case QueryStatus::Success:
        break;
    }
    if (query.type != RegBinary || query.size != bytes.size())
        return {ReadStatus::Unreadable, 0, formatMessage(messages::InvalidDataType, {name})};
    std::uint64_t bits = 0;
    // Goes from the last byte down because the lowest byte is stored first. For 1.0 the bytes are
    // 00 00 00 00 00 00 F0 3F: after two rounds bits is 0x3FF0, and six zero bytes shift it up to
    // 0x3FF0000000000000.
    for (int k = 7; k >= 0; --k)
        bits = bits << 8 | bytes[k];
    return {ReadStatus::Read, std::bit_cast<double>(bits), {}};
}

std::array<std::uint8_t, 8> littleEndianBytes(double value)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    std::array<std::uint8_t, 8> bytes{};
    for (std::uint8_t &byte : bytes) {
        // The cast keeps the low eight bits, so the byte order comes out the same on any host and
        // readDouble() can reverse it.
        byte = std::uint8_t(bits);
        bits >>= 8;
    }
    return bytes;
}

// The backend's own account of a failed open or set, or the pattern's message for the value.
std::string failure(const Registry &registry, const char *pattern, const char *name)
{
    std::string message = registry.failureMessage();
    return message.empty() ? formatMessage(pattern, {name}) : message;
}

// Closes the key however a use ends.
class KeyUse
{
public:
    explicit KeyUse(Registry &registry)
        : m_registry(registry)
    {
        m_opened = registry.open(SettingsStore::KeyPath);
    }
    // Runs after a failed open too, so close() must accept having no open key.
    ~KeyUse() { m_registry.close(); }
    // A copy would close the same key a second time.
    KeyUse(const KeyUse &) = delete;
    KeyUse &operator=(const KeyUse &) = delete;
    bool opened() const { return m_opened; }

private:
    Registry &m_registry;
    bool m_opened = false;
};

} // namespace

SettingsStore::SettingsStore(Registry &registry)
    : m_registry(registry)
{
}

double SettingsStore::defaultPhysicalOmega()
{
    return frequencyOfPeriod(DefaultPhysicalPeriod);
}

double SettingsStore::defaultEmotionalOmega()
{
    return frequencyOfPeriod(DefaultEmotionalPeriod);
}

double SettingsStore::defaultIntellectualOmega()
{
    return frequencyOfPeriod(DefaultIntellectualPeriod);
}

// NaN is false in both range comparisons and would slip through them, hence the separate finite
// test.
bool SettingsStore::isShowableStart(DateTime value)
{
    // The coarse bounds keep toTimeStamp() away from values it refuses.
    if (!std::isfinite(value) || value < -200000.0 || value > 3000000.0)
        return false;
    static const DayNumber first = dayNumber(FirstPickerDate);
    static const DayNumber last = dayNumber(LastPickerDate);
    // Only whole days are compared, so any time of day on the last date still passes.
    const DayNumber day = toTimeStamp(value).Date;
    return day >= first && day <= last;
}

SettingsLoadResult SettingsStore::load(ChartState &state, DateTime &start)
{
    SettingsLoadResult result;
    const KeyUse use(m_registry);
    // Taken before the reads, so notices stand ahead of read errors in the list.
    result.messages = m_registry.takeNotices();

    struct Field
    {
        const char *name;
        double &target;
        double fallback;
    };
    // The targets are references, so the loop below writes straight into the caller's state and
    // start; the array order is also the order of the messages.
    const Field fields[] = {
        {"tf", state.PhysicalOmega, defaultPhysicalOmega()},
        {"te", state.EmotionalOmega, defaultEmotionalOmega()},
        {"ti", state.IntellectualOmega, defaultIntellectualOmega()},
        {"start", start, DesignedStart},
    };
    // A key that cannot be opened is reported once, at the first value, as its read would fail.
    if (!use.opened())
        result.messages.push_back(failure(m_registry, messages::FailedToGetData, fields[0].name));
    for (const Field &field : fields) {
        // Without an open key each field gets an empty, Absent result: it takes its default and
        // adds no message to the one already pushed.
        ReadResult read = use.opened() ? readDouble(m_registry, field.name) : ReadResult{};
        if (read.status == ReadStatus::Read) {
            field.target = read.value;
        } else {
            field.target = field.fallback;
            if (read.status == ReadStatus::Unreadable)
                result.messages.push_back(std::move(read.message));
        }
    }
    // Must follow the loop, which may have just stored an unusable start; the replacement adds no
    // message.
    if (!isShowableStart(start))
        start = DesignedStart;
    return result;
}

std::vector<std::string> SettingsStore::save(const ChartState &state, DateTime start)
{
    // A key that cannot be opened shows up as the first write failing.
    const KeyUse use(m_registry);
    std::vector<std::string> notices = m_registry.takeNotices();
    const std::pair<const char *, double> values[] = {
        {"tf", state.PhysicalOmega},
        {"te", state.EmotionalOmega},
        {"ti", state.IntellectualOmega},
        {"start", start},
    };
    for (const auto &[name, value] : values) {
        const auto bytes = littleEndianBytes(value);
        // Relies on set() returning false when no key is open, since save() does not test opened()
        // itself.
        if (!m_registry.set(name, RegBinary, bytes.data(), std::uint32_t(bytes.size())))
            throw Error(failure(m_registry, messages::FailedToSetData, name));
    }
    return notices;
}

} // namespace kelvara
