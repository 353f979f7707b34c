// A period field's text either reads as a finite number or is refused with the user's message.
#include "base/error.h"
#include "periods/mymasktoreal.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    try {
        const double value = kelvara::mymasktoreal(text);
        if (!std::isfinite(value) || std::fabs(value) > 100.0)
            std::abort();
    } catch (const kelvara::Error &error) {
        if (std::string_view(error.what()).empty())
            std::abort();
    }
    return 0;
}
