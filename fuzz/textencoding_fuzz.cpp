// The two text encodings of a settings file: UTF-16 that decodes must encode back to the same bytes,
// and any bytes must encode to UTF-16 that decodes to well-formed UTF-8.
#include "settings/textencoding.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    if (const auto utf8 = kelvara::utf16LEToUtf8(bytes)) {
        if (!kelvara::isUtf8(*utf8) || kelvara::utf8ToUtf16LE(*utf8) != bytes)
            std::abort();
    }

    const std::string utf16 = kelvara::utf8ToUtf16LE(bytes);
    const auto back = kelvara::utf16LEToUtf8(utf16);
    if (!back || !kelvara::isUtf8(*back) || (kelvara::isUtf8(bytes) && *back != bytes))
        std::abort();
    return 0;
}
