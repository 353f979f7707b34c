/*
 * Splits a registry export text into the parsed values of one key and the remaining lines as plain
 * text, and joins the two again for writing. parse() brings the bytes to UTF-8, notes the encoding
 * and line end, then sorts the lines into m_values and m_lines; serialize() goes the opposite way.
 * The two lists are tied by m_valuesAt, the index in m_lines where the values belong, which is set
 * at the key's first header or by addKey(). Values are formatted afresh on output, so their
 * spelling in the file may change while their type and bytes do not.
 */
#include "settings/regdocument.h"

#include "settings/registry.h"
#include "settings/textencoding.h"

#include <algorithm>
#include <unordered_map>

namespace kelvara {
namespace {

constexpr std::string_view Regedit4Header = "REGEDIT4";
constexpr std::string_view Version5Header = "Windows Registry Editor Version 5.00";
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LEBom = "\xFF\xFE";
constexpr std::size_t LineWidth =
    80; // hex data wraps to lines of at most 80 characters, as the registry editor wraps it

// Folds A-Z only, whatever the locale; the bytes of a multi-byte UTF-8 character pass unchanged
// and so must match exactly.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && equalsIgnoringCase(s.substr(0, prefix.size()), prefix);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Also drops carriage returns, because parse() removes just one from a line end and a line may
// hold more.
std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// 1 to maxDigits hex digits and nothing else.
std::optional<std::uint32_t> parseHexNumber(std::string_view s, std::size_t maxDigits)
{
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        // No digit is shifted out: the callers allow at most 8, which exactly fill the 32 bits.
        value = value << 4 | std::uint32_t(d);
    }
    return value;
}

// A quoted name or string starting at s[i] == '"', with \\ and \" as its only escapes; i ends past
// the closing quote.
std::optional<std::string> parseQuoted(std::string_view s, std::size_t &i)
{
    std::string out;
    for (++i; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            ++i;
            return out;
        }
        if (c == '\\') {
            if (++i == s.size() || (s[i] != '\\' && s[i] != '"'))
                return std::nullopt;
        }
        out += s[i];
    }
    return std::nullopt;
}

std::string quoted(std::string_view s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// "01,ab,ff": two hex digits per byte, blanks allowed around each; "" is no bytes.
std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view s)
{
    std::vector<std::uint8_t> bytes;
    // Only a wholly blank list means no bytes. An empty item, as in "01,,02" or after a trailing
    // comma, fails in parseHexNumber().
    if (trimLeft(s).empty())
        return bytes;
    bytes.reserve(s.size() / 3 + 1);
    while (true) {
        const std::size_t comma = s.find(',');
        // For the last item comma is npos, and substr() then takes all that is left.
        const std::string_view item = trimRight(trimLeft(s.substr(0, comma)));
        const auto byte = parseHexNumber(item, 2);
        if (!byte)
            return std::nullopt;
        bytes.push_back(std::uint8_t(*byte));
        if (comma == std::string_view::npos)
            return bytes;
        s.remove_prefix(comma + 1);
    }
}

// One value line of the key's section, continuation lines already joined.
std::optional<RegValue> parseValueLine(std::string_view s)
{
    RegValue value;
    std::size_t i = 0;
    if (s.empty()) // a lone continuation joined to a blank line
        return std::nullopt;
    if (s.front() == '@') {
        // The name stays empty, which is how the default value is marked; formatValue() turns it
        // back into "@".
        i = 1;
    } else if (s.front() == '"') {
        auto name = parseQuoted(s, i);
        if (!name)
            return std::nullopt;
        value.name = std::move(*name);
    } else {
        return std::nullopt;
    }
    std::string_view rest = trimLeft(s.substr(i));
    if (rest.empty() || rest.front() != '=')
        return std::nullopt;
    rest = trimRight(trimLeft(rest.substr(1)));

    if (!rest.empty() && rest.front() == '"') {
        std::size_t end = 0;
        auto text = parseQuoted(rest, end);
        // Text after the closing quote makes the line invalid instead of being dropped.
        if (!text || end != rest.size())
            return std::nullopt;
        value.type = RegSz;
        value.data.assign(text->begin(), text->end());
        // The quoted form leaves out the terminating zero that belongs to the data: "ab" is stored
        // as 61 62 00. isPlainString() requires this zero and formatValue() cuts it off again.
        value.data.push_back(0);
        return value;
    }
    if (startsWithIgnoringCase(rest, "dword:")) {
        const auto number = parseHexNumber(rest.substr(6), 8);
        if (!number)
            return std::nullopt;
        value.type = RegDword;
        // The data is little-endian while the text has the highest digit first: dword:00000102
        // becomes the bytes 02 01 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            value.data.push_back(std::uint8_t(*number >> shift));
        return value;
    }
    if (startsWithIgnoringCase(rest, "hex:")) {
        value.type = RegBinary;
        rest.remove_prefix(4);
    } else if (startsWithIgnoringCase(rest, "hex(")) {
        const std::size_t close = rest.find("):");
        if (close == std::string_view::npos)
            return std::nullopt;
        // The type number is hexadecimal. In "hex(2):" close is 5, so one character is read from
        // position 4; empty brackets are refused by parseHexNumber().
        const auto type = parseHexNumber(rest.substr(4, close - 4), 8);
        if (!type)
            return std::nullopt;
        value.type = *type;
        rest.remove_prefix(close + 2);
    } else {
        return std::nullopt;
    }
    auto bytes = parseHexBytes(rest);
    if (!bytes)
        return std::nullopt;
    value.data = std::move(*bytes);
    return value;
}

// Tells whether a value survives being written as a quoted string. The rest is written as hex
// bytes, which can carry any content.
bool isPlainString(const RegValue &value, RegDocument::Encoding encoding)
{
    if (value.type != RegSz || value.data.empty() || value.data.back() != 0)
        return false;
    const std::string_view text(reinterpret_cast<const char *>(value.data.data()), value.data.size() - 1);
    // A zero inside the text has no quoted form, and a line break would split the value line in
    // two when the file is parsed again.
    if (text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos)
        return false;
    // For a UTF-16 file the whole text is converted at the end, which would alter bytes that are
    // not well-formed UTF-8; in the other encodings they are written as they are.
    return encoding != RegDocument::Encoding::Utf16LE || isUtf8(text);
}

// Chooses the most readable form that keeps type and bytes: quoted string, dword, then hex. A
// RegDword whose size is not 4 bytes falls through to "hex(4):", since "dword:" can only express
// four.
std::string formatValue(const RegValue &value, RegDocument::Encoding encoding, const std::string &newline)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = value.name.empty() ? std::string("@") : quoted(value.name);
    out += '=';
    if (isPlainString(value, encoding)) {
        out += quoted(std::string_view(reinterpret_cast<const char *>(value.data.data()), value.data.size() - 1));
        return out;
    }
    if (value.type == RegDword && value.data.size() == 4) {
        out += "dword:";
        for (int k = 3; k >= 0; --k) {
            out += digits[value.data[k] >> 4];
            out += digits[value.data[k] & 0xF];
        }
        return out;
    }
    if (value.type == RegBinary) {
        out += "hex:";
    } else {
        std::string type;
        // Builds the hexadecimal type number from its lowest digit upwards; the test for an empty
        // string makes type 0 come out as "0".
        for (std::uint32_t t = value.type; t != 0 || type.empty(); t >>= 4)
            type.insert(type.begin(), digits[t & 0xF]);
        out += "hex(" + type + "):";
    }
    std::size_t column = out.size();
    for (std::size_t k = 0; k < value.data.size(); ++k) {
        const bool last = k + 1 == value.data.size();
        // Leaves room for two digits, a comma and the backslash. At column 76 they end exactly at
        // 80, so the byte still fits; at 77 it moves to the next line. The first byte never wraps,
        // however long the name is.
        if (k > 0 && column + 4 > LineWidth) {
            out += '\\';
            out += newline;
            // parse() trims this indent when it joins the lines.
            out += "  ";
            column = 2;
        }
        out += digits[value.data[k] >> 4];
        out += digits[value.data[k] & 0xF];
        if (!last)
            out += ',';
        column += last ? 2 : 3;
    }
    return out;
}

// The name inside "[...]" when the line is a section header.
std::optional<std::string_view> sectionName(std::string_view line)
{
    // Blanks after the bracket are tolerated, but the header must begin in the first column.
    line = trimRight(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    return line.substr(1, line.size() - 2);
}

} // namespace

RegDocument RegDocument::create(std::string_view keyPath)
{
    RegDocument document;
    document.m_header = Regedit4Header;
    document.m_keyPath = keyPath;
    document.addKey();
    return document;
}

std::optional<RegDocument> RegDocument::parse(std::string_view bytes, std::string_view keyPath)
{
    if (bytes.size() > MaxBytes)
        return std::nullopt;

    RegDocument document;
    document.m_keyPath = keyPath;
    // text and lines are views into either bytes or decoded, so decoded must not change until the
    // lines have been copied into the document.
    std::string decoded;
    std::string_view text = bytes;
    // substr() clamps its length, so inputs shorter than a byte-order mark simply do not match.
    if (bytes.substr(0, 2) == Utf16LEBom) {
        auto utf8 = utf16LEToUtf8(bytes.substr(2));
        if (!utf8)
            return std::nullopt;
        decoded = std::move(*utf8);
        text = decoded;
        document.m_encoding = Encoding::Utf16LE;
    } else if (bytes.substr(0, 3) == Utf8Bom) {
        text.remove_prefix(3);
        document.m_encoding = Encoding::Utf8WithBom;
    }

    std::vector<std::string_view> lines;
    bool sawLineFeed = false;
    bool sawCrLf = false;
    // A text ending in a line feed gives no extra empty line, because start then equals the size
    // and the loop stops.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        const bool terminated = end != std::string_view::npos;
        if (!terminated)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            // A last line left ending in a CR reads back the same only when written with CR LF.
            sawCrLf = sawCrLf || terminated || (!line.empty() && line.back() == '\r');
        }
        sawLineFeed = sawLineFeed || terminated;
        lines.push_back(line);
        start = end + 1;
    }
    // One line end serves the whole file: LF only if there were line feeds and none followed a CR.
    // A mixed file, or one without line breaks, is written with CR LF.
    document.m_newline = sawLineFeed && !sawCrLf ? "\n" : "\r\n";

    if (lines.empty())
        return std::nullopt;
    const std::string_view header = trimRight(lines.front());
    if (header != Regedit4Header && header != Version5Header)
        return std::nullopt;
    // Stored untrimmed, so blanks after the header text are written back too.
    document.m_header = lines.front();

    // Names already seen in the key, lower-cased, so a file of many values parses in linear time.
    std::unordered_map<std::string, std::size_t> seen;
    bool inKey = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (const auto section = sectionName(line)) {
            inKey = equalsIgnoringCase(*section, keyPath);
            document.m_lines.emplace_back(line);
            // A repeated section adds to the first one, as importing the file would.
            if (inKey && !document.hasKey())
                document.m_valuesAt = document.m_lines.size();
            continue;
        }
        const std::string_view trimmed = trimRight(trimLeft(line));
        // Comments and blank lines of the key go to m_lines as well, and since m_valuesAt lies
        // directly after the header, they are written below the values.
        if (!inKey || trimmed.empty() || trimmed.front() == ';') {
            document.m_lines.emplace_back(line);
            continue;
        }
        std::string joined(trimmed);
        // Joins "hex:01,\" and "  02" to "hex:01,02". A quoted string ends in a quote, so its
        // escaped backslashes are not taken for a continuation. A backslash on the file's last
        // line stays and makes parseValueLine() fail.
        while (!joined.empty() && joined.back() == '\\' && i + 1 < lines.size()) {
            joined.pop_back();
            joined += trimRight(trimLeft(lines[++i]));
        }
        auto value = parseValueLine(joined);
        if (!value)
            return std::nullopt;
        std::string folded = value->name;
        std::transform(folded.begin(), folded.end(), folded.begin(), lowerAscii);
        // The size before the append is the index the new value will get. Indexes stay right while
        // m_values grows, which pointers would not.
        const auto [at, added] = seen.emplace(std::move(folded), document.m_values.size());
        if (added) {
            document.m_values.push_back(std::move(*value));
        } else {
            // A later line for the same name wins, as importing the file would have it.
            document.m_values[at->second].type = value->type;
            document.m_values[at->second].data = std::move(value->data);
        }
    }
    return document;
}

std::string RegDocument::serialize() const
{
    std::string text = m_header + m_newline;
    const auto writeValues = [&] {
        for (const RegValue &value : m_values)
            text += formatValue(value, m_encoding, m_newline) + m_newline;
    };
    // Without the key m_valuesAt is NoKey, which no index equals, so only the kept lines are
    // written.
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i == m_valuesAt)
            writeValues();
        text += m_lines[i] + m_newline;
    }
    // The key's header was the last line, so the loop never reached the index where the values
    // belong.
    if (m_valuesAt == m_lines.size())
        writeValues();

    switch (m_encoding) {
    case Encoding::Utf8:
        return text;
    case Encoding::Utf8WithBom:
        return std::string(Utf8Bom) + text;
    case Encoding::Utf16LE:
        return std::string(Utf16LEBom) + utf8ToUtf16LE(text);
    }
    return text;
}

void RegDocument::addKey()
{
    if (hasKey())
        return;
    // Puts a blank line before the new section unless there is one already. In a new document this
    // gives a blank line, the header and a blank line.
    if (m_lines.empty() || !trimRight(m_lines.back()).empty())
        m_lines.emplace_back();
    m_lines.push_back("[" + m_keyPath + "]");
    // Lies between the header and the blank line added next, so the values are written above that
    // blank line.
    m_valuesAt = m_lines.size();
    m_lines.emplace_back();
}

const RegValue *RegDocument::value(std::string_view name) const
{
    const auto found = std::find_if(m_values.begin(), m_values.end(),
                                    [&](const RegValue &v) { return equalsIgnoringCase(v.name, name); });
    // The pointer leads into m_values and may dangle once setValue() appends another value.
    return found == m_values.end() ? nullptr : &*found;
}

bool RegDocument::setValue(std::string_view name, std::uint32_t type, std::vector<std::uint8_t> data)
{
    // Checked before addKey(), so that a refused name does not leave an empty section behind.
    if (name.find_first_of("\r\n") != std::string_view::npos)
        return false;
    addKey();
    const auto found = std::find_if(m_values.begin(), m_values.end(),
                                    [&](const RegValue &v) { return equalsIgnoringCase(v.name, name); });
    if (found != m_values.end()) {
        // The name keeps the spelling it already has, even when the caller's differs in case.
        found->type = type;
        found->data = std::move(data);
    } else {
        m_values.push_back(RegValue{std::string(name), type, std::move(data)});
    }
    return true;
}

} // namespace kelvara
