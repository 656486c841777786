// What a console gets of a text: the locale decides between UTF-8 and the ASCII spelling.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/console.h"

namespace {

TEST(ConsoleText, TheFirstLocaleVariableSetDecidesWhetherTheConsoleTakesUtf8)
{
    // The order is LC_ALL, LC_CTYPE, LANG, and an empty value counts as unset. The first one set
    // decides even when a later one names UTF-8: "", "C", "de_DE.UTF-8" stops at "C" and gives
    // false. The character set is looked for behind the dot, so a bare "utf8" does not count,
    // while "@euro" after it does no harm.
    const struct {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        bool utf8;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},       {nullptr, nullptr, "de_DE.UTF-8", true},
        {nullptr, nullptr, "C.utf8", true},       {nullptr, nullptr, "en_US.UTF-8@euro", true},
        {nullptr, nullptr, "C", false},           {nullptr, nullptr, "de_DE.ISO-8859-1", false},
        {nullptr, nullptr, "utf8", false},        {"C", nullptr, "de_DE.UTF-8", false},
        {"", "C", "de_DE.UTF-8", false},          {"", "", "de_DE.UTF-8", true},
        {"POSIX", "de_DE.UTF-8", nullptr, false}, {nullptr, "de_DE.UTF-8", "C", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::LocaleIsUtf8(c.lcAll, c.lcCtype, c.lang), c.utf8)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(ConsoleText, AsciiSpellingWritesUmlautsOutAndMarksEveryOtherCharacter)
{
    // Line ends and tabs pass unchanged. A surrogate without its partner becomes one question mark
    // and does not swallow its neighbour: x, 0xD800, y gives "x?y".
    const struct {
        std::u16string text;
        std::string ascii;
    } cases[] = {
        {u"3 Geräte: 2 ok, 1 fehlgeschlagen", "3 Geraete: 2 ok, 1 fehlgeschlagen"},
        {u"Übertragung größer; Öl, Äpfel, Füße", "Uebertragung groesser; Oel, Aepfel, Fuesse"},
        {u"plain ASCII\r\n\t~", "plain ASCII\r\n\t~"},
        {u"Ω €", "? ?"},
        {u"a\U0001F600b", "a?b"},  // a pair of surrogates is one character
        {std::u16string(u"x") + char16_t(0xD800) + u"y", "x?y"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        // The expected ASCII text labels a failure, since a UTF-16 string cannot be written to a
        // narrow stream.
        EXPECT_EQ(platform::AsciiSpelling(c.text), c.ascii) << c.ascii;
    }
}

}  // namespace
