#pragma once

#include "settings/registry.h"

namespace kelvara {

// The current user's part of the Windows registry through advapi32's ANSI functions.
class WinRegistry final : public Registry
{
public:
    WinRegistry() = default;
    ~WinRegistry() override;
    WinRegistry(const WinRegistry &) = delete;
    WinRegistry &operator=(const WinRegistry &) = delete;

    // RegCreateKeyExA below HKEY_CURRENT_USER: non-volatile, KEY_ALL_ACCESS, created when absent.
    bool open(const std::string &subKey) override;
    QueryResult query(const std::string &name, std::uint8_t *buffer, std::uint32_t capacity) override;
    bool set(const std::string &name, std::uint32_t type, const std::uint8_t *data, std::uint32_t size) override;
    void close() override;

private:
    void *m_key = nullptr; // an HKEY, kept opaque so that this header needs no <windows.h>
};

} // namespace kelvara
