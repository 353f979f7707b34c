// The start-up load over a registry whose four values have fuzzed types, sizes, contents and
// failures: every field is set, the start date is one the picker can show, and at most one message
// comes per value.
#include "chart/chartstate.h"
#include "settings/registry.h"
#include "settings/settingsstore.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Bytes taken from the front of the input, zeros once it runs out.
class Input
{
public:
    Input(const std::uint8_t *data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    std::uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::uint32_t word()
    {
        std::uint32_t w = 0;
        for (int k = 0; k < 4; ++k)
            w = w << 8 | byte();
        return w;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Answers queries as the registry functions do, with a fuzzed outcome per value.
class FuzzedRegistry : public kelvara::Registry
{
public:
    struct Value
    {
        kelvara::QueryStatus status = kelvara::QueryStatus::NotFound;
        std::uint32_t type = kelvara::RegNone;
        std::vector<std::uint8_t> data;
    };

    bool opens = true;
    std::map<std::string, Value> values;

    bool open(const std::string &) override { return opens; }

    kelvara::QueryResult query(const std::string &name, std::uint8_t *buffer, std::uint32_t capacity) override
    {
        const auto found = values.find(name);
        if (found == values.end())
            return {kelvara::QueryStatus::NotFound, kelvara::RegNone, 0};
        const Value &v = found->second;
        const auto size = std::uint32_t(v.data.size());
        if (v.status != kelvara::QueryStatus::Success)
            return {v.status, v.type, size};
        if (size > capacity)
            return {kelvara::QueryStatus::MoreData, v.type, size};
        std::copy(v.data.begin(), v.data.end(), buffer);
        return {kelvara::QueryStatus::Success, v.type, size};
    }

    bool set(const std::string &, std::uint32_t, const std::uint8_t *, std::uint32_t) override { return false; }
    void close() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Input input(data, size);
    FuzzedRegistry registry;
    registry.opens = input.byte() != 0xFF;
    for (const char *name : {"tf", "te", "ti", "start"}) {
        const std::uint8_t kind = input.byte();
        if (kind % 5 == 0)
            continue; // absent
        FuzzedRegistry::Value value;
        value.status = kind % 5 == 1   ? kelvara::QueryStatus::Failed
                       : kind % 5 == 2 ? kelvara::QueryStatus::MoreData
                                       : kelvara::QueryStatus::Success;
        value.type = kind % 5 == 3 ? input.word() : kelvara::RegBinary;
        value.data.resize(input.byte() % 17);
        for (std::uint8_t &b : value.data)
            b = input.byte();
        registry.values[name] = std::move(value);
    }

    kelvara::ChartState state;
    kelvara::DateTime start = 0;
    kelvara::SettingsStore store(registry);
    const auto result = store.load(state, start);
    if (!kelvara::SettingsStore::isShowableStart(start) || result.messages.size() > 4)
        std::abort();
    for (const std::string &message : result.messages) {
        if (message.empty())
            std::abort();
    }
    return 0;
}
