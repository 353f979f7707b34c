/*
 * Holds at most one open key below HKEY_CURRENT_USER and turns Win32 status codes into the
 * Registry interface's results. query() and set() reach Windows only after a successful open();
 * before that, query() returns a default result and set() returns false.
 */
#include "settings/winregistry.h"

#include <windows.h>

namespace kelvara {

WinRegistry::~WinRegistry()
{
    close();
}

bool WinRegistry::open(const std::string &subKey)
{
    // Releases the earlier handle before it is replaced, and leaves no key open if this open
    // fails.
    close();
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition)
        != ERROR_SUCCESS)
        return false;
    m_key = key;
    return true;
}

QueryResult WinRegistry::query(const std::string &name, std::uint8_t *buffer, std::uint32_t capacity)
{
    QueryResult result;
    if (!m_key)
        return result;
    DWORD type = 0;
    // Goes in as the buffer's capacity and comes back as the value's size: a 12-byte value with
    // capacity 8 gives MoreData and 12.
    DWORD size = capacity;
    const LONG status = RegQueryValueExA(static_cast<HKEY>(m_key), name.c_str(), nullptr, &type, buffer, &size);
    result.type = type;
    result.size = size;
    switch (status) {
    case ERROR_SUCCESS:
        result.status = QueryStatus::Success;
        break;
    case ERROR_MORE_DATA:
        result.status = QueryStatus::MoreData;
        break;
    case ERROR_FILE_NOT_FOUND:
        result.status = QueryStatus::NotFound;
        break;
    default:
        result.status = QueryStatus::Failed;
        break;
    }
    return result;
}

bool WinRegistry::set(const std::string &name, std::uint32_t type, const std::uint8_t *data, std::uint32_t size)
{
    return m_key && RegSetValueExA(static_cast<HKEY>(m_key), name.c_str(), 0, type, data, size) == ERROR_SUCCESS;
}

void WinRegistry::close()
{
    if (m_key)
        RegCloseKey(static_cast<HKEY>(m_key));
    // Makes a repeated close harmless, such as the destructor's after an explicit one.
    m_key = nullptr;
}

} // namespace kelvara
