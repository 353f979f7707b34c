#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvara {

// The two encodings of a registry export file's text.

// nullopt for an odd length or a lone surrogate.
std::optional<std::string> utf16LEToUtf8(std::string_view bytes);

// Malformed UTF-8 becomes U+FFFD.
std::string utf8ToUtf16LE(std::string_view text);

bool isUtf8(std::string_view text);

} // namespace kelvara
