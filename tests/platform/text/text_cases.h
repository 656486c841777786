#pragma once

// Conversion and formatting cases with the results Qt's QString gives for them, shared by the tests of our
// own conversions and by the test that checks the table itself against Qt.

#include <string>
#include <string_view>
#include <vector>

namespace text_cases {

struct Utf8Case {
    const char* what;
    std::string bytes;
    std::u16string text;
};

inline std::vector<Utf8Case> Utf8Decoding()
{
    using namespace std::string_literals;
    return {
        {"empty", "", u""},
        {"ascii", "COM5 ready", u"COM5 ready"},
        {"umlauts", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", u"\u00E4\u00F6\u00FC\u00DF"},
        {"euro sign", "\xE2\x82\xAC", u"\u20AC"},
        {"outside the basic plane", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"byte order mark dropped", "\xEF\xBB\xBF" "a", u"a"},
        {"null byte kept", "a\0b"s, u"a\0b"s},
        {"lone lead byte at the end", "a\xC3", u"a\uFFFD"},
        {"cut three-byte sequence", "\xE2\x82", u"\uFFFD\uFFFD"},
        {"cut sequence before ascii", "\xE2\x82x", u"\uFFFD\uFFFDx"},
        {"overlong two bytes", "\xC0\x80", u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"stray continuation bytes", "\x80\x80", u"\uFFFD\uFFFD"},
        {"byte FF", "\xFF", u"\uFFFD"},
        {"five-byte form", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
}

inline std::vector<Utf8Case> Utf8Encoding()
{
    using namespace std::string_literals;
    return {
        {"empty", "", u""},
        {"ascii", "PrevCOM", u"PrevCOM"},
        {"umlauts", "\xC3\xA4\xC3\xB6\xC3\xBC", u"\u00E4\u00F6\u00FC"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"lone high surrogate", "?", u"\xD800"},
        {"lone low surrogate before text", "?a", u"\xDC00" "a"},
        {"high surrogate before text", "?x", u"\xD83D" "x"},
        {"null character kept", "a\0b"s, u"a\0b"s},
    };
}

struct FormatCase {
    const char* what;
    std::u16string pattern;
    std::vector<std::u16string> args;
    std::u16string expected;
};

inline std::vector<FormatCase> Formatting()
{
    return {
        {"in order", u"%1 %2", {u"a", u"b"}, u"a b"},
        {"reversed", u"%2 %1", {u"a", u"b"}, u"b a"},
        {"repeated", u"%1%1", {u"x"}, u"xx"},
        {"a gap in the numbers", u"%1 %3", {u"a", u"b"}, u"a b"},
        {"lowest placeholder takes the first argument", u"%5 %2", {u"a"}, u"%5 a"},
        {"placeholders beyond the arguments stay", u"%1 %2 %3", {u"a", u"b"}, u"a b %3"},
        {"arguments beyond the placeholders unused", u"%3", {u"a", u"b"}, u"a"},
        {"arguments are not searched again", u"%1 %2", {u"%2", u"b"}, u"%2 b"},
        {"lone and doubled percent signs", u"%% %1 %", {u"a"}, u"%% a %"},
        {"locale flag", u"%L1", {u"a"}, u"a"},
        {"flag without a number", u"%L %1", {u"a", u"b"}, u"%L a"},
        {"zero is a placeholder", u"%0 %1", {u"a", u"b"}, u"a b"},
        {"leading zero", u"%01", {u"a"}, u"a"},
        {"two digits", u"%10 %2", {u"a", u"b"}, u"b a"},
        {"beyond 999 is text", u"%1000 %5", {u"a", u"b"}, u"%1000 a"},
        {"nine placeholders", u"%9%8%7%6%5%4%3%2%1", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"},
         u"987654321"},
        {"a port message", u"COM port %1 is in use by %2.", {u"/dev/ttyUSB0", u"minicom"},
         u"COM port /dev/ttyUSB0 is in use by minicom."},
        {"no placeholder", u"plain", {u"a"}, u"plain"},
        {"percent at the end", u"100%", {u"a"}, u"100%"},
    };
}

}  // namespace text_cases
