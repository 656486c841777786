// Our UTF-16 conversions and formatting against the results today's Qt-based code gives.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/text.h"
#include "tests/platform/text/text_cases.h"

namespace {

using namespace platform;

std::string Hex(std::u16string_view text)
{
    std::string out;
    char unit[8];
    for (const char16_t c : text) {
        std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
        out += unit;
    }
    return out;
}

TEST(Utf8, DecodesAsQtDoes)
{
    for (const auto& c : text_cases::Utf8Decoding()) {
        EXPECT_EQ(Hex(Utf8ToUtf16(c.bytes)), Hex(c.text)) << c.what;
    }
}

TEST(Utf8, EncodesAsQtDoes)
{
    for (const auto& c : text_cases::Utf8Encoding()) {
        EXPECT_EQ(Utf16ToUtf8(c.text), c.bytes) << c.what;
    }
}

TEST(Utf8, EveryTwoByteInputDecodesWithoutLoss)
{
    // every byte pair: nothing crashes, and well-formed text comes back unchanged through UTF-8
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
            const std::u16string text = Utf8ToUtf16(bytes);
            ASSERT_LE(text.size(), 2u);
            // U+FFFD stands for malformed bytes, which cannot be rebuilt from it, so only results
            // without it must return to the same bytes: C3 A4 gives U+00E4 and then C3 A4 again.
            // EF BB begins a UTF-8 byte order mark and is held to the length limit alone.
            if (text.find(u'\uFFFD') == std::u16string::npos && !(first == 0xEF && second == 0xBB)) {
                EXPECT_EQ(Utf16ToUtf8(text), bytes) << first << " " << second;
            }
        }
    }
}

// A row is read in both directions, so its bytes and its text must map to each other one to one.
struct CodePageCase {
    const char* what;
    std::string bytes;
    std::u16string text;
};

TEST(Windows1252, BytesAndCharactersBothWays)
{
    const std::vector<CodePageCase> cases = {
        {"ascii", "LANG:de\r\n", u"LANG:de\r\n"},
        {"umlauts", "\xE4\xF6\xFC\xC4\xD6\xDC\xDF", u"\u00E4\u00F6\u00FC\u00C4\u00D6\u00DC\u00DF"},
        {"euro sign", "\x80", u"\u20AC"},
        {"quotes and dashes", "\x84\x93\x94\x96\x97", u"\u201E\u201C\u201D\u2013\u2014"},
        {"the five free bytes", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {"latin-1 upper half", "\xA0\xE0\xFF", u"\u00A0\u00E0\u00FF"},
        {"trademark and y diaeresis", "\x99\x9F", u"\u2122\u0178"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Windows1252ToUtf16(c.bytes), c.text) << c.what;
        const Windows1252Result back = Utf16ToWindows1252(c.text);
        EXPECT_TRUE(back.Ok()) << c.what;
        EXPECT_EQ(back.bytes, c.bytes) << c.what;
    }
}

TEST(Windows1252, EveryByteComesBackUnchanged)
{
    for (unsigned b = 0; b < 256; ++b) {
        // The count-and-character constructor keeps byte 0 as a string of length one; a C string
        // would end there and come out empty.
        const std::string byte(1, static_cast<char>(b));
        const std::u16string text = Windows1252ToUtf16(byte);
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(Utf16ToWindows1252(text).bytes, byte) << b;
    }
}

TEST(Windows1252, ACharacterOutsideTheCodePageIsReportedWithItsPlace)
{
    // `at` counts UTF-16 units from zero and names the first one without a byte. With x, D83D,
    // DE00 the answer is 1, the pair's first half. U+0080 is refused although byte 80 exists,
    // because that byte is the euro sign.
    struct Case {
        const char* what;
        std::u16string text;
        std::size_t at;
    };
    const std::vector<Case> cases = {
        {"C1 control without a byte", u"ab\u0080", 2},
        {"greek", u"\u03B1", 0},
        {"after umlauts", u"\u00E4\u00F6\u4E2D", 2},
        {"surrogate pair", u"x\xD83D\xDE00", 1},
        {"replacement character", u"\uFFFD", 0},
    };
    for (const auto& c : cases) {
        const Windows1252Result result = Utf16ToWindows1252(c.text);
        EXPECT_FALSE(result.Ok()) << c.what;
        EXPECT_EQ(result.unmappableAt, c.at) << c.what;
    }
}

// Bytes up to 7F keep their value, and from 80 on the upper half fills with ones: E4 is -28 as a
// signed byte, and -28 in 16 bits is FFE4.
TEST(DeviceText, EachByteBecomesOneCharacterBySignExtension)
{
    struct Case {
        std::uint8_t byte;
        char16_t character;
    };
    const std::vector<Case> cases = {
        {0x00, 0x0000}, {0x0D, 0x000D}, {0x41, 0x0041}, {0x7F, 0x007F},
        {0x80, 0xFF80}, {0xA9, 0xFFA9}, {0xE4, 0xFFE4}, {0xFF, 0xFFFF},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceByteToChar(c.byte), c.character) << int{c.byte};
    }
    // The length 7 is given because the text holds a NUL, at which a plain C string would stop
    // after five bytes.
    EXPECT_EQ(DeviceBytesToText(std::string("Boot\xE4\0\xFF", 7)),
              (std::u16string{u'B', u'o', u'o', u't', 0xFFE4, 0x0000, 0xFFFF}));
}

TEST(VisibleText, ControlAndHiddenCharactersBecomeVisible)
{
    struct Case {
        const char* what;
        std::u16string text;
        std::u16string shown;
        bool sameInUtf8 = true;  // a lone surrogate half has no UTF-8 form
    };
    const std::vector<Case> cases = {
        {"plain text stays", u"Boot 1.2 \u00e4\u20ac \\x", u"Boot 1.2 \u00e4\u20ac \\x"},
        {"escape sequence", u"\x1b[2Jgone", u"\\x1b[2Jgone"},
        {"line ends and tab", u"a\r\n\tb", u"a\\x0d\\x0a\\x09b"},
        {"NUL and DEL", std::u16string{u'a', 0, 0x7F}, u"a\\x00\\x7f"},
        {"C1 control sequence introducer", u"\u009b31m", u"\\x9b31m"},
        {"right-to-left override", u"txt\u202Eexe", u"txt\\u202eexe"},
        {"zero width space and byte order mark", u"\u200B\uFEFF", u"\\u200b\\ufeff"},
        {"serial device bytes beyond 0x7F", DeviceBytesToText("\xE4\xFF"), u"\uFFE4\\uffff"},
        {"surrogate pair stays, lone half shown", u"\U0001F600" + std::u16string(1, char16_t{0xD800}),
         u"\U0001F600\\ud800", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(VisibleControlCharacters(c.text)), Hex(c.shown)) << c.what;
        if (c.sameInUtf8) {
            EXPECT_EQ(VisibleControlCharacters(Utf16ToUtf8(c.text)), Utf16ToUtf8(c.shown)) << c.what;
        }
    }
    // C3 opens a two-byte sequence, but "(" cannot continue it, so C3 alone is shown and "("
    // stays; FF occurs nowhere in UTF-8.
    EXPECT_EQ(VisibleControlCharacters(std::string_view("ok\xC3(\xFF")), "ok\\xc3(\\xff");
}

TEST(Format, FillsPlaceholdersAsQtDoes)
{
    for (const auto& c : text_cases::Formatting()) {
        std::u16string result;
        // FormatText takes a braced list; the table's argument counts are spelled out here
        const auto& a = c.args;
        switch (a.size()) {
        case 1:
            result = FormatText(c.pattern, {a[0]});
            break;
        case 2:
            result = FormatText(c.pattern, {a[0], a[1]});
            break;
        case 9:
            result = FormatText(c.pattern, {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]});
            break;
        default:
            // FAIL leaves the test at once, so a table row with a new argument count is noticed
            // instead of comparing an empty result.
            FAIL() << "no case for " << a.size() << " arguments";
        }
        EXPECT_EQ(Utf16ToUtf8(result), Utf16ToUtf8(c.expected)) << c.what;
    }
}

TEST(Format, NumbersAsText)
{
    EXPECT_EQ(NumberText(0LL), u"0");
    EXPECT_EQ(NumberText(-42LL), u"-42");
    // The lowest 64-bit value has no positive counterpart, so code that negates first would
    // overflow. The cast settles the argument's type where int64_t is not long long.
    EXPECT_EQ(NumberText(static_cast<long long>(INT64_MIN)), u"-9223372036854775808");
    EXPECT_EQ(NumberText(18446744073709551615ULL), u"18446744073709551615");
    EXPECT_EQ(FormatText(u"%1 of %2 bytes", {NumberText(512ULL), NumberText(4096ULL)}), u"512 of 4096 bytes");
}

}  // namespace
