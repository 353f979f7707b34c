#pragma once

#include "settings/registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvara::test {

// One backend's storage, fresh for each test: the file backend in a temporary folder, the real
// registry under Wine with the key deleted first.
class BackendFixture
{
public:
    virtual ~BackendFixture() = default;
    // Another handle on the same storage: a second copy of the program.
    virtual std::unique_ptr<Registry> createRegistry() = 0;
    // Whether the key "Kelvara\reg" exists.
    virtual bool keyExists() = 0;
};

struct Backend
{
    const char *name;
    std::unique_ptr<BackendFixture> (*create)();
};

inline std::string PrintToString(const Backend &backend)
{
    return backend.name;
}

// The store's cases, run against every backend: instantiate with
// INSTANTIATE_TEST_SUITE_P(Name, StoreCases, ::testing::Values(Backend{...}), backendName).
class StoreCases : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override;

    // Writes one value the way another program might, with any type and size.
    void putRaw(const std::string &name, std::uint32_t type, const std::vector<std::uint8_t> &data);
    void putDouble(const std::string &name, double value);
    // The value as stored; an empty vector when absent.
    std::vector<std::uint8_t> raw(const std::string &name, std::uint32_t *type = nullptr);

    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<Registry> m_registry;
};

inline std::string backendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param.name;
}

} // namespace kelvara::test
