/*
 * Feeds registry export text to RegDocument and checks what comes out. Inline file contents go
 * through parse for one key, the resulting values are compared, and serialize turns the document
 * back into text that must match a literal or survive another parse. Two rules recur: text outside
 * the values being set is written back as it was, and whatever parse accepts must yield the same
 * values after a save. The later tests push the same path with seeded random edits and with a file
 * just under the size limit.
 */
#include "settings/regdocument.h"
#include "settings/registry.h"

#include <gtest/gtest.h>

#include <random>

namespace kelvara {
namespace {

// The section headers in the test files spell this path out by hand, so a change here must be
// repeated in those literals.
constexpr std::string_view Key = "HKEY_CURRENT_USER\\Kelvara\\reg";

// Taking ints lets braces mix character literals with numbers above 127 without a narrowing error.
// The cast keeps the low eight bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(std::uint8_t(v));
    return out;
}

// Puts the FF FE mark in front and a zero high byte after each character, so "R" becomes 52 00.
// This holds just for ASCII input, and since the mark is included, joining two results would put a
// second mark in the middle of the text.
std::string utf16LE(std::string_view ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(RegDocument, ParsesTheKeysValuesWithTheirTypes)
{
    const std::string file = "REGEDIT4\r\n"
                             "\r\n"
                             "[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n"
                             "\"tf\"=hex:cc,ca,c6,e9,c0,f9,d0,3f\r\n"
                             "\"dw\"=dword:0000abcd\r\n"
                             "\"wide\"=hex:00,01,02,03,04,05,06,07,\\\r\n"
                             "  08,09,0A,0b,0c,0d,0e,0f\r\n"
                             "\"other\"=hex(b):01,02\r\n"
                             "\"none\"=hex(0):\r\n"
                             "\"text\"=\"say \\\"hi\\\" C:\\\\\"\r\n"
                             "@=\"default\"\r\n"
                             "\"QUOTED \\\"name\\\"\" = hex:01\r\n";
    const auto document = RegDocument::parse(file, Key);
    ASSERT_TRUE(document);
    // The comparison covers order as well as content, so values must come out in file order. The
    // digits 0000abcd become cd ab 00 00 because a dword is held low byte first, hex(b) gives type
    // 11, quoted strings gain a terminating zero, and @ is the value with the empty name. The two
    // "wide" lines must join into one 16-byte value.
    const std::vector<RegValue> expected{
        {"tf", RegBinary, bytes({0xcc, 0xca, 0xc6, 0xe9, 0xc0, 0xf9, 0xd0, 0x3f})},
        {"dw", RegDword, bytes({0xcd, 0xab, 0, 0})},
        {"wide", RegBinary, bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
        {"other", 11, bytes({1, 2})},
        {"none", RegNone, {}},
        {"text", RegSz, bytes({'s', 'a', 'y', ' ', '"', 'h', 'i', '"', ' ', 'C', ':', '\\', 0})},
        {"", RegSz, bytes({'d', 'e', 'f', 'a', 'u', 'l', 't', 0})},
        {"QUOTED \"name\"", RegBinary, bytes({1})},
    };
    EXPECT_EQ(document->values(), expected);
    // Lookup ignores case, but the name keeps the spelling found in the file.
    ASSERT_TRUE(document->value("TF"));
    EXPECT_EQ(document->value("TF")->name, "tf");
}

TEST(RegDocument, RefusesWhatIsNotAnExportFileOrHoldsABrokenValue)
{
    // A valid start ending inside the key, so a case built on it is refused for its last lines and
    // not for its header.
    const std::string head = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n";
    struct Case
    {
        const char *name;
        std::string file;
    };
    // The explicit length in the surrogate case is needed because a literal starting with a zero
    // byte would otherwise end at once. Its bytes 00 D8 are the unit D800, a high surrogate with
    // no partner. The last case is a valid header plus a comment of MaxBytes semicolons, so size
    // is its sole reason for refusal.
    const Case cases[] = {
        {"empty", ""},
        {"no header", "[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n\"tf\"=hex:01\r\n"},
        {"another header", "REGEDIT5\r\n"},
        {"UTF-16 of odd length", utf16LE("REGEDIT4\r\n") + "x"},
        {"UTF-16 with a lone surrogate", utf16LE("REGEDIT4\r\n") + std::string("\x00\xD8", 2)},
        {"UTF-16 big-endian", "\xFE\xFF" + utf16LE("REGEDIT4").substr(2)},
        {"bad hex digit", head + "\"tf\"=hex:zz\r\n"},
        {"three-digit byte", head + "\"tf\"=hex:123\r\n"},
        {"trailing comma", head + "\"tf\"=hex:01,\r\n"},
        {"dword of nine digits", head + "\"tf\"=dword:123456789\r\n"},
        {"dword with no digits", head + "\"tf\"=dword:\r\n"},
        {"unclosed type", head + "\"tf\"=hex(3:01\r\n"},
        {"deletion mark", head + "\"tf\"=-\r\n"},
        {"unquoted name", head + "tf=hex:01\r\n"},
        {"unterminated name", head + "\"tf=hex:01\r\n"},
        {"unknown escape", head + "\"t\\f\"=hex:01\r\n"},
        {"text after a string", head + "\"tf\"=\"a\"b\r\n"},
        {"missing equals sign", head + "\"tf\" hex:01\r\n"},
        {"half a section header", head + "[HKEY_CURRENT_USER\r\n"},
        {"lone continuation before a blank line", head + "\\\r\n\r\n"},
        {"larger than the limit", "REGEDIT4\r\n" + std::string(RegDocument::MaxBytes, ';')},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(RegDocument::parse(c.file, Key)) << c.name;
}

TEST(RegDocument, KeepsEverythingElseWordForWord)
{
    // Text of other keys is never interpreted, broken or not.
    const std::string lines[] = {
        "Windows Registry Editor Version 5.00",
        "",
        "; exported by hand",
        "[HKEY_CURRENT_USER\\Software\\Other]",
        "\"broken\"=hex:zz",
        "\"wrapped\"=hex:01,\\",
        "  02",
        "",
        "[HKEY_CURRENT_USER\\Kelvara\\reg]",
        "\"keep\"=dword:00000001",
        "; a note inside the key",
        "",
        "[-HKEY_CURRENT_USER\\Gone]",
    };
    // Both line ends are tried because the inserted line must use the one the file already has.
    for (const std::string newline : {"\r\n", "\n"}) {
        std::string file;
        for (const std::string &line : lines)
            file += line + newline;
        // The second variant puts the three-byte UTF-8 mark in front, which has to be kept on
        // output.
        for (const std::string &encoded : {file, "\xEF\xBB\xBF" + file}) {
            auto document = RegDocument::parse(encoded, Key);
            ASSERT_TRUE(document);
            EXPECT_EQ(document->serialize(), encoded);

            ASSERT_TRUE(document->setValue("tf", RegBinary, bytes({1, 2})));
            std::string expected;
            for (const std::string &line : lines) {
                expected += line + newline;
                // The new value belongs right after the last value line of the key. Placing it at
                // the end of the section would move it past the note and the blank line.
                if (line == "\"keep\"=dword:00000001")
                    expected += "\"tf\"=hex:01,02" + newline;
            }
            // The substr yields whatever precedes the text: three bytes of mark in the second
            // variant, nothing in the first.
            EXPECT_EQ(document->serialize(), encoded.substr(0, encoded.size() - file.size()) + expected);
        }
    }
}

// The first save may differ from the input here, so the input is not compared. What must hold is
// that the save is stable: a stray \r next to a written line end could otherwise pair up with it
// and read back as a different line.
TEST(RegDocument, WritesOddLineEndsSoTheyReadBackTheSame)
{
    const std::string files[] = {
        "REGEDIT4\nkept\r\r",
        "REGEDIT4\nkept\r",
        "REGEDIT4\r\nkept\r\r\n",
        "REGEDIT4\n[HKEY_CURRENT_USER\\Kelvara\\reg]\n\"tf\"=hex:01\r",
    };
    for (const std::string &file : files) {
        // PrintToString escapes \r and \n, which would be invisible in a failure message.
        SCOPED_TRACE(::testing::PrintToString(file));
        const auto document = RegDocument::parse(file, Key);
        ASSERT_TRUE(document);
        const std::string saved = document->serialize();
        const auto reread = RegDocument::parse(saved, Key);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->values(), document->values());
        EXPECT_EQ(reread->serialize(), saved);
    }
}

TEST(RegDocument, WritesUtf16BackAsUtf16)
{
    const std::string file = utf16LE("Windows Registry Editor Version 5.00\r\n\r\n"
                                     "[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n"
                                     "\"tf\"=hex:01\r\n\r\n");
    auto document = RegDocument::parse(file, Key);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->encoding(), RegDocument::Encoding::Utf16LE);
    EXPECT_EQ(document->value("tf")->data, bytes({1}));
    EXPECT_EQ(document->serialize(), file);
    // The little-endian bytes 10 00 00 00 must appear as dword:00000010, and the line goes before
    // the trailing blank line, in the encoding the file was read with.
    document->setValue("te", RegDword, bytes({0x10, 0, 0, 0}));
    EXPECT_EQ(document->serialize(), utf16LE("Windows Registry Editor Version 5.00\r\n\r\n"
                                             "[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n"
                                             "\"tf\"=hex:01\r\n\"te\"=dword:00000010\r\n\r\n"));
}

TEST(RegDocument, NewFileHoldsTheEmptyKeyAndWrapsLongValues)
{
    RegDocument document = RegDocument::create(Key);
    EXPECT_EQ(document.serialize(), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n\r\n");

    // One hundred bytes need 299 characters of digits and commas, so the value cannot fit on one
    // line and has to be continued.
    std::vector<std::uint8_t> long_(100);
    for (std::size_t k = 0; k < long_.size(); ++k)
        long_[k] = std::uint8_t(k);
    document.setValue("long", RegBinary, long_);
    document.setValue("sz", RegSz, bytes({'a', 0}));
    // A quoted string cannot span lines and the dword form has room for four bytes, so this value
    // and the next must fall back to hex with the type number in brackets.
    document.setValue("sz with a line break", RegSz, bytes({'a', '\n', 0}));
    document.setValue("dword of 8 bytes", RegDword, std::vector<std::uint8_t>(8, 0xff));
    // Names have no hex form to fall back on, so one with a line break has to be refused.
    EXPECT_FALSE(document.setValue("two\nlines", RegBinary, {}));

    const std::string text = document.serialize();
    // Steps from one \r\n to the next, adding 2 to skip the pair. The length measured leaves the
    // line end out but counts the continuation backslash.
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    EXPECT_NE(text.find("\"sz\"=\"a\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"sz with a line break\"=hex(1):61,0a,00\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"dword of 8 bytes\"=hex(4):ff,ff,ff,ff,ff,ff,ff,ff\r\n"), std::string::npos);

    // Reading the text back proves that the wrapped lines join to the same 100 bytes and that the
    // hex fallbacks keep their types.
    const auto back = RegDocument::parse(text, Key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->values(), document.values());
}

TEST(RegDocument, LaterLinesForTheSameNameWin)
{
    // The second header and the second "TF" differ from the first in case alone. The value must
    // stay in its first place with its first spelling and take the later data, 02.
    const std::string file = "REGEDIT4\n[HKEY_CURRENT_USER\\Kelvara\\reg]\n\"tf\"=hex:01\n"
                             "[hkey_current_user\\kelvara\\REG]\n\"TF\"=hex:02\n\"te\"=hex:03\n";
    const auto document = RegDocument::parse(file, Key);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->values(),
              (std::vector<RegValue>{{"tf", RegBinary, bytes({2})}, {"te", RegBinary, bytes({3})}}));
}

// Random and mutated files: the parser must refuse or accept each without crashing, looping or
// leaking (the sanitizer build checks), and whatever it accepts must survive a save and a re-read.
TEST(RegDocument, SurvivesRandomAndMutatedFiles)
{
    // The seeds cover both headers, both line ends, a continued value, a foreign key and UTF-16,
    // so small edits land in different branches of the parser.
    const std::string seeds[] = {
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n\"tf\"=hex:cc,ca,c6,e9,c0,f9,d0,3f\r\n"
        "\"te\"=dword:00000004\r\n@=\"x\"\r\n\"w\"=hex(7):61,00,\\\r\n  00\r\n\r\n",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Other]\n\"a\"=\"b\\\\\"\n; c\n"
        "[HKEY_CURRENT_USER\\Kelvara\\reg]\n\"start\"=hex:00,00,00,00,00,00,e0,3f\n",
        utf16LE("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n"
                "\"ti\"=hex(3):01,02\r\n"),
    };
    const std::string tokens[] = {"[HKEY_CURRENT_USER\\Kelvara\\reg]",
                                  "\"tf\"=",
                                  "hex:",
                                  "hex(",
                                  "):",
                                  "dword:",
                                  ",",
                                  "\\\r\n  ",
                                  "\r\n",
                                  "\n",
                                  "\"",
                                  "\\",
                                  "@=",
                                  ";",
                                  "\xFF\xFE",
                                  "\xEF\xBB\xBF",
                                  std::string("\0\xD8", 2),
                                  "REGEDIT4\r\n"};
    // The fixed seed makes a given build produce the same files on each run, so a failing round
    // can be repeated.
    std::mt19937 random(20240601);
    // Gives 0 to n - 1, and n must not be zero. Calls that pass a file size add 1, which covers an
    // empty file and lets the end be chosen as a position.
    const auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    int accepted = 0;

    for (int round = 0; round < 20000; ++round) {
        std::string file;
        // One round in ten is pure noise of up to 299 bytes, 2000 in total. The other 18000 start
        // from a seed and get one to six edits.
        if (round % 10 == 0) {
            file.resize(pick(300));
            for (char &c : file)
                c = char(random());
        } else {
            file = seeds[pick(std::size(seeds))];
            for (int edits = 1 + int(pick(6)); edits > 0; --edits) {
                const std::size_t at = file.empty() ? 0 : pick(file.size() + 1);
                switch (pick(5)) {
                // The position may be one past the last byte, which suits insert and erase but not
                // an overwrite, hence the clamp and the check for an empty file.
                case 0:
                    if (!file.empty())
                        file[std::min(at, file.size() - 1)] = char(random());
                    break;
                case 1:
                    file.insert(at, tokens[pick(std::size(tokens))]);
                    break;
                case 2:
                    file.erase(at, pick(8));
                    break;
                case 3:
                    // substr makes a copy first, so inserting a piece of the file into itself is
                    // well defined.
                    file.insert(at, file.substr(pick(file.size() + 1), pick(40)));
                    break;
                default:
                    file.insert(at, 1, char(random()));
                    break;
                }
            }
        }
        SCOPED_TRACE(::testing::PrintToString(file));
        const auto document = RegDocument::parse(file, Key);
        if (!document)
            continue;
        ++accepted;
        // The comparison is with the first save and not with the input, since saving may tidy odd
        // line ends.
        const std::string saved = document->serialize();
        const auto reread = RegDocument::parse(saved, Key);
        ASSERT_TRUE(reread);
        ASSERT_EQ(reread->values(), document->values());
        ASSERT_EQ(reread->serialize(), saved);
    }
    // The corpus must reach both outcomes, or it tests little.
    EXPECT_GT(accepted, 2000);
    // With 2000 noise rounds, the two bounds cannot be met by noise alone: more than 2000 accepted
    // needs at least one mutated file to pass, and fewer than 18000 needs at least one to be
    // refused.
    EXPECT_LT(accepted, 18000);
}

TEST(RegDocument, ParsesAFullSizeFileOfManyValues)
{
    std::string file = "REGEDIT4\n[HKEY_CURRENT_USER\\Kelvara\\reg]\n";
    // A line takes at most 24 bytes, so stopping at 32 below the limit keeps the file under
    // MaxBytes. Names repeat after v39999, so later lines replace existing values, and lookups
    // must stay quick with 40000 names present. The first 40000 lines take about 950,000 bytes, so
    // a much smaller MaxBytes would break the count below.
    for (int k = 0; file.size() < RegDocument::MaxBytes - 32; ++k)
        file += "\"v" + std::to_string(k % 40000) + "\"=dword:00000001\n";
    const auto document = RegDocument::parse(file, Key);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->values().size(), 40000u);
}

} // namespace
} // namespace kelvara
