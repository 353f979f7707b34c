#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {

// Value types, numbered as the registry numbers them.
enum RegistryType : std::uint32_t
{
    RegNone = 0,
    RegSz = 1,
    RegExpandSz = 2,
    RegBinary = 3,
    RegDword = 4,
    RegMultiSz = 7,
};

enum class QueryStatus
{
    Success,
    NotFound, // no value of that name
    MoreData, // the value is larger than the buffer; type and size are still reported
    Failed,   // no key open, or the registry refused
};

struct QueryResult
{
    QueryStatus status = QueryStatus::Failed;
    std::uint32_t type = RegNone;
    std::uint32_t size = 0; // the value's own size in bytes
};

// One key below the current user's root, reached the way the registry functions reach it: open it
// (creating it when absent), query and set its values, close it. One use at a time; nothing of a
// use outlives close().
class Registry
{
public:
    virtual ~Registry() = default;

    // subKey is a path such as "Kelvara\\reg". False when the key can be neither opened nor
    // created; every query and set until close() then fails.
    virtual bool open(const std::string &subKey) = 0;

    // Copies the value into buffer when it fits in capacity bytes.
    virtual QueryResult query(const std::string &name, std::uint8_t *buffer, std::uint32_t capacity) = 0;

    // Stores the value with its type. False when it could not be written; the old value then stays.
    virtual bool set(const std::string &name, std::uint32_t type, const std::uint8_t *data, std::uint32_t size) = 0;

    virtual void close() = 0;

    // Why the last open or set failed, in the user's words, when the backend can say more than that
    // it failed (a settings file held by another copy of the program, for instance); empty otherwise.
    virtual std::string failureMessage() const { return {}; }

    // Messages for the user that the last uses gathered (a settings file set aside, for instance),
    // handed over once.
    virtual std::vector<std::string> takeNotices() { return {}; }
};

// The current user's settings: the real registry on Windows, a registry export file in the user's
// configuration folder elsewhere.
std::unique_ptr<Registry> createUserRegistry();

} // namespace kelvara
