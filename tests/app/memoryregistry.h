/*
 * Keeps named values in a map and answers queries with the status, type and size a caller of
 * Registry expects. A test fills it beforehand, lists in failingSets the names whose writes should
 * fail, and reads the values and counters afterwards. The key path is ignored and opening always
 * succeeds.
 */
#pragma once

#include "settings/registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

// A registry key held in memory, with the means to make writes fail and to count what happened.
class MemoryRegistry : public kelvara::Registry
{
public:
    struct Value
    {
        std::uint32_t type = kelvara::RegBinary;
        std::vector<std::uint8_t> data;
    };

    std::map<std::string, Value> values;
    std::set<std::string> failingSets; // names whose write fails
    int opens = 0;
    std::map<std::string, int> writes; // attempts, failed ones included

    void setDouble(const std::string &name, double value)
    {
        Value v;
        v.data.resize(8);
        // Copies the host's byte order, which equals the stored little-endian form on a
        // little-endian machine.
        std::memcpy(v.data.data(), &value, 8);
        values[name] = v;
    }

    bool open(const std::string &) override
    {
        ++opens;
        return true;
    }

    kelvara::QueryResult query(const std::string &name, std::uint8_t *buffer, std::uint32_t capacity) override
    {
        const auto found = values.find(name);
        if (found == values.end())
            return {kelvara::QueryStatus::NotFound, kelvara::RegNone, 0};
        const Value &v = found->second;
        const auto size = static_cast<std::uint32_t>(v.data.size());
        // The buffer stays untouched here; only the needed size is returned.
        if (size > capacity)
            return {kelvara::QueryStatus::MoreData, v.type, size};
        std::copy(v.data.begin(), v.data.end(), buffer);
        return {kelvara::QueryStatus::Success, v.type, size};
    }

    bool set(const std::string &name, std::uint32_t type, const std::uint8_t *data, std::uint32_t size) override
    {
        // Counted before the failure test, so refused attempts show up too; a refused write leaves
        // the old value in place.
        ++writes[name];
        if (failingSets.count(name))
            return false;
        values[name] = Value{type, std::vector<std::uint8_t>(data, data + size)};
        return true;
    }

    // Values and counters outlast a close, so a later open sees what was written.
    void close() override {}
};
