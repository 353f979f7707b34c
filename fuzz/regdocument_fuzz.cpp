// Whatever parses must write out, parse again to the same values and write out to the same bytes.
#include "settings/regdocument.h"
#include "settings/registry.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr std::string_view Key = "HKEY_CURRENT_USER\\Kelvara\\reg";
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    auto document = kelvara::RegDocument::parse(bytes, Key);
    if (!document)
        return 0;
    const std::string written = document->serialize();
    const auto again = kelvara::RegDocument::parse(written, Key);
    if (!again || again->values() != document->values() || again->encoding() != document->encoding()
        || again->serialize() != written)
        std::abort();

    // A save adds the four values to whatever the file held; that too must read back.
    for (const char *name : {"tf", "te", "ti", "start"})
        document->setValue(name, kelvara::RegBinary, std::vector<std::uint8_t>(8, 0x3f));
    const auto saved = kelvara::RegDocument::parse(document->serialize(), Key);
    if (!saved || saved->values() != document->values())
        std::abort();
    return 0;
}
