#include "settings/textencoding.h"

#include <cstdint>

namespace kelvara {
namespace {

void appendUtf8(std::string &out, std::uint32_t u)
{
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | u >> 6);
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += char(0xE0 | u >> 12);
        out += char(0x80 | (u >> 6 & 0x3F));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xF0 | u >> 18);
        out += char(0x80 | (u >> 12 & 0x3F));
        out += char(0x80 | (u >> 6 & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

// The code point starting at s[i], advancing i; nullopt (and one byte consumed) when the bytes are
// not well-formed UTF-8.
std::optional<std::uint32_t> nextCodePoint(std::string_view s, std::size_t &i)
{
    const std::uint8_t lead = std::uint8_t(s[i++]);
    if (lead < 0x80)
        return lead;
    std::size_t length = 0;
    std::uint32_t u = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 1;
        u = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 2;
        u = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 3;
        u = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (s.size() - i < length)
        return std::nullopt;
    for (std::size_t k = 0; k < length; ++k) {
        const std::uint8_t c = std::uint8_t(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return std::nullopt;
        u = u << 6 | (c & 0x3F);
    }
    static constexpr std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (u < smallest[length] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return std::nullopt;
    i += length;
    return u;
}

} // namespace

// nullopt for an odd length or a lone surrogate: such a file was not written by a registry editor.
std::optional<std::string> utf16LEToUtf8(std::string_view bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const auto unit = [&](std::size_t i) {
        return std::uint32_t(std::uint8_t(bytes[i])) | std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 2 >= bytes.size())
                return std::nullopt;
            const std::uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return std::nullopt;
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        }
        appendUtf8(out, u);
    }
    return out;
}

bool isUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        if (!nextCodePoint(s, i))
            return false;
    }
    return true;
}

// Text that did not come from a UTF-16 file (a value name set by a caller) may be malformed; such
// bytes become U+FFFD.
std::string utf8ToUtf16LE(std::string_view s)
{
    std::string out;
    out.reserve(s.size() * 2);
    const auto put = [&](std::uint32_t unit) {
        out += char(unit & 0xFF);
        out += char(unit >> 8);
    };
    for (std::size_t i = 0; i < s.size();) {
        const std::uint32_t u = nextCodePoint(s, i).value_or(0xFFFD);
        if (u >= 0x10000) {
            put(0xD800 + ((u - 0x10000) >> 10));
            put(0xDC00 + ((u - 0x10000) & 0x3FF));
        } else {
            put(u);
        }
    }
    return out;
}

} // namespace kelvara
