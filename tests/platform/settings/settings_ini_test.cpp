// The settings file in QSettings' INI format: a file QSettings wrote is read value by value, our escaping
// gives the bytes QSettings gives, and a change rewrites the file completely and atomically.
#include <gtest/gtest.h>

#include <string>

#include "platform/settings/settings_ini.h"
#include "platform/settings/settings_ini_file.h"
#include "platform/text/text.h"
#include "tests/platform/temp_folder.h"

namespace {

using platform::IniSettingsFile;
using platform::SettingsError;
using platform_tests::TempFolder;

// written by QSettings (Qt 6.4, IniFormat) for the values in the tables below
const std::string kQSettingsFile =
    "[General]\n"
    "AtSign=@@home\n"
    "Controls=tab\\tline\\nbell\\aend\\x1\\x39\n"
    "Empty=\n"
    "Negative=-1\n"
    "PrevCOM=/dev/ttyUSB0\n"
    "PrevDevice=2\n"
    "PrevLang=1\n"
    "Punctuation=\"a;b,c=d\"\n"
    "Quote=say \\\"hi\\\"\\\\now\n"
    "Text%20with%20spaces=\" padded \"\n"
    "Umlauts=Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC\n"
    "\n"
    "[%General]\n"
    "Inner=g\n"
    "\n"
    "[Group]\n"
    "Value=7\n"
    "\n"
    "[K%E4y]\n"
    "sub=x\n"
    "\n"
    "[%U4E2D]\n"
    "Name=wide\n";

struct StringCase {
    std::u16string group;
    std::u16string name;
    std::u16string value;
    std::string raw;  // the value as QSettings writes it
};

std::vector<StringCase> StringCases()
{
    return {
        {u"", u"AtSign", u"@home", "@@home"},
        {u"", u"Controls", u"tab\tline\nbell\aend\x01" u"9", "tab\\tline\\nbell\\aend\\x1\\x39"},
        {u"", u"Empty", u"", ""},
        {u"", u"PrevCOM", u"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {u"", u"Punctuation", u"a;b,c=d", "\"a;b,c=d\""},
        {u"", u"Quote", u"say \"hi\"\\now", "say \\\"hi\\\"\\\\now"},
        {u"", u"Text with spaces", u" padded ", "\" padded \""},
        {u"", u"Umlauts", u"Gr\u00FC\u00DFe \u20AC", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
        {u"General", u"Inner", u"g", "g"},
        {u"K\u00E4y", u"sub", u"x", "x"},
        {u"\u4E2D", u"Name", u"wide", "wide"},
    };
}

struct IntCase {
    std::u16string group;
    std::u16string name;
    std::int32_t value;
};

std::vector<IntCase> IntCases()
{
    return {
        {u"", u"PrevDevice", 2},
        {u"", u"PrevLang", 1},
        {u"", u"Negative", -1},
        {u"Group", u"Value", 7},
    };
}

TEST(SettingsIni, ReadsEveryValueOfAFileQSettingsWrote)
{
    TempFolder folder;
    folder.Write("Corlette.conf", kQSettingsFile);
    IniSettingsFile settings(folder.File("Corlette.conf"));
    for (const auto& c : StringCases()) {
        EXPECT_EQ(settings.GetString(c.group, c.name), c.value) << c.raw;
    }
    for (const auto& c : IntCases()) {
        EXPECT_EQ(settings.GetInt(c.group, c.name), c.value) << platform::Utf16ToUtf8(c.name);
    }
    EXPECT_EQ(settings.GetString(u"", u"Missing"), std::nullopt);
    EXPECT_EQ(settings.GetInt(u"", u"PrevCOM"), std::nullopt);  // a text that is no number
    EXPECT_EQ(settings.GetString(u"NoGroup", u"PrevCOM"), std::nullopt);
}

TEST(SettingsIni, EscapesValuesAsQSettingsDoes)
{
    for (const auto& c : StringCases()) {
        EXPECT_EQ(platform::ini::EscapeString(c.value), c.raw);
        EXPECT_EQ(platform::ini::UnescapeString(c.raw), c.value) << c.raw;
    }
}

TEST(SettingsIni, RendersTheParsedFileByteForByte)
{
    EXPECT_EQ(platform::ini::Render(platform::ini::Parse(kQSettingsFile)), kQSettingsFile);
}

TEST(SettingsIni, KeysAndGroupsEscapedAsQSettingsDoes)
{
    struct Case {
        std::u16string key;
        std::string escaped;
    };
    const std::vector<Case> cases = {
        {u"PrevCOM", "PrevCOM"},
        {u"a b", "a%20b"},
        {u"a/b", "a\\b"},
        {u"K\u00E4y", "K%E4y"},
        {u"\u4E2D", "%U4E2D"},
        {u"x_y-z.1", "x_y-z.1"},
        {u"=;", "%3D%3B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ini::EscapeKey(c.key), c.escaped);
        EXPECT_EQ(platform::ini::UnescapeKey(c.escaped), c.key) << c.escaped;
    }
    EXPECT_EQ(platform::ini::EscapeGroup(u""), "General");
    EXPECT_EQ(platform::ini::EscapeGroup(u"General"), "%General");
    EXPECT_EQ(platform::ini::UnescapeGroup("general"), u"");
}

TEST(SettingsIni, ValuesQSettingsReadsOtherwiseAreNoStrings)
{
    struct Case {
        const char* raw;
        std::optional<std::u16string> value;
    };
    const std::vector<Case> cases = {
        {"a, b", std::nullopt},  // a list
        {"@Variant(\\0\\0\\0\\x7f)", std::nullopt},
        {"@Invalid()", std::nullopt},
        {"  spaced  ", u"spaced"},
        {"\"quoted\"  ", u"quoted"},
        {"\\x41\\102", u"AB"},
        {"tail\\", u"tail"},
        {"\"open", u"open"},
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ini::UnescapeString(c.raw), c.value) << c.raw;
    }
}

TEST(SettingsIniFile, SetKeepsEverythingElseAndLeavesNoTemporaryFile)
{
    TempFolder folder;
    folder.Write("Corlette.conf", kQSettingsFile);
    IniSettingsFile settings(folder.File("Corlette.conf"));
    EXPECT_EQ(settings.SetString(u"", u"PrevCOM", u"/dev/ttyS1"), SettingsError::None);
    EXPECT_EQ(settings.SetInt(u"", u"PrevDevice", -1), SettingsError::None);
    EXPECT_EQ(settings.SetInt(u"New", u"Count", 2147483647), SettingsError::None);
    EXPECT_EQ(settings.GetString(u"", u"PrevCOM"), u"/dev/ttyS1");
    EXPECT_EQ(settings.GetInt(u"", u"PrevDevice"), -1);
    EXPECT_EQ(settings.GetInt(u"New", u"Count"), 2147483647);
    for (const auto& c : StringCases()) {
        if (c.name != u"PrevCOM") {
            EXPECT_EQ(settings.GetString(c.group, c.name), c.value) << c.raw;
        }
    }
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Corlette.conf"});
}

TEST(SettingsIniFile, FirstSetMakesTheFolderAndAGeneralSection)
{
    TempFolder folder;
    IniSettingsFile settings(folder.File("Quorvane/Corlette.conf"));
    EXPECT_EQ(settings.GetInt(u"", u"PrevLang"), std::nullopt);
    EXPECT_EQ(settings.SetInt(u"", u"PrevLang", 1), SettingsError::None);
    EXPECT_EQ(folder.Read("Quorvane/Corlette.conf"), "[General]\nPrevLang=1\n");
}

TEST(SettingsIniFile, AFolderInPlaceOfTheFileIsNeitherReadNorReplaced)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "Corlette.conf");
    IniSettingsFile settings(folder.File("Corlette.conf"));
    EXPECT_EQ(settings.GetInt(u"", u"PrevLang"), std::nullopt);
    EXPECT_EQ(settings.SetInt(u"", u"PrevLang", 1), SettingsError::ReadFailed);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "Corlette.conf"));
}

TEST(SettingsInt, ParsesAsQStringToIntDoes)
{
    struct Case {
        std::u16string text;
        std::optional<std::int32_t> value;
    };
    const std::vector<Case> cases = {
        {u"0", 0}, {u"42", 42}, {u"-1", -1}, {u"+5", 5}, {u" 7 ", 7},
        {u"2147483647", 2147483647}, {u"-2147483648", -2147483647 - 1},
        {u"2147483648", std::nullopt}, {u"", std::nullopt}, {u"-", std::nullopt},
        {u"1x", std::nullopt}, {u"0x10", std::nullopt}, {u"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ParseSettingsInt(c.text), c.value) << platform::Utf16ToUtf8(c.text);
    }
}

}  // namespace
