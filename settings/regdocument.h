#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

struct RegValue
{
    std::string name; // "" is the key's default value, written "@"
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;

    friend bool operator==(const RegValue &, const RegValue &) = default;
};

// A registry export file ("REGEDIT4", or "Windows Registry Editor Version 5.00" in UTF-16 LE with a
// byte-order mark or in UTF-8) seen through one key: the values of that key are parsed, every other
// line of the file is kept as text and written back unchanged, so a save loses nothing it does not
// understand. Plain C++: the file backend feeds it bytes and writes out what serialize() returns.
class RegDocument
{
public:
    enum class Encoding
    {
        Utf8,
        Utf8WithBom,
        Utf16LE
    };

    // Larger inputs are refused unread.
    static constexpr std::size_t MaxBytes = 1 << 20;

    // A REGEDIT4 file holding the key, empty. keyPath is the full path in brackets' form, e.g.
    // "HKEY_CURRENT_USER\\Kelvara\\reg".
    static RegDocument create(std::string_view keyPath);

    // nullopt when the bytes are not an export file, are too large, or the key's section holds a
    // line that is neither a value, a comment nor blank. Never throws but for lack of memory.
    static std::optional<RegDocument> parse(std::string_view bytes, std::string_view keyPath);

    // The file's bytes, in the encoding and with the line ends it was read with.
    std::string serialize() const;

    bool hasKey() const { return m_valuesAt != NoKey; }
    void addKey();

    // Names match without regard to ASCII case, as the registry matches them.
    const RegValue *value(std::string_view name) const;
    // Replaces the value of that name in place, or appends it; adds the key when absent. False, and
    // nothing changed, for a name the file cannot hold (one with a line break).
    bool setValue(std::string_view name, std::uint32_t type, std::vector<std::uint8_t> data);
    const std::vector<RegValue> &values() const { return m_values; }

    Encoding encoding() const { return m_encoding; }

private:
    static constexpr std::size_t NoKey = std::size_t(-1);

    std::string m_header;
    std::string m_keyPath;
    Encoding m_encoding = Encoding::Utf8;
    std::string m_newline = "\r\n";
    std::vector<std::string> m_lines; // every line after the header but the key's values, UTF-8
    std::size_t m_valuesAt = NoKey;   // the key's values are written before m_lines[m_valuesAt]
    std::vector<RegValue> m_values;
};

} // namespace kelvara
