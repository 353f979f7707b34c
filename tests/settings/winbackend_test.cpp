#include "settings/winregistry.h"
#include "tests/settings/storecases.h"

#include <windows.h>

namespace kelvara::test {
namespace {

// The real registry of the test's own Wine prefix; the key is deleted before and after each test.
class WinBackend final : public BackendFixture
{
public:
    WinBackend() { RegDeleteTreeA(HKEY_CURRENT_USER, "Kelvara"); }
    ~WinBackend() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Kelvara"); }

    std::unique_ptr<Registry> createRegistry() override { return std::make_unique<WinRegistry>(); }
    bool keyExists() override
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Kelvara\\reg", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
};

INSTANTIATE_TEST_SUITE_P(WindowsRegistry, StoreCases,
                         ::testing::Values(Backend{
                             "WindowsRegistry",
                             []() -> std::unique_ptr<BackendFixture> { return std::make_unique<WinBackend>(); }}),
                         backendName);

} // namespace
} // namespace kelvara::test
