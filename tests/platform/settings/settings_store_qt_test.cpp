// The settings store against QSettings itself: what one writes the other reads, both ways, at the place
// QSettings keeps the user's settings.
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>

#include <cstdlib>

#include "platform/settings/settings_ini.h"
#include "platform/settings/settings_ini_file.h"
#include "platform/settings/settings_store.h"
#include "platform/text/text.h"
#include "tests/platform/temp_folder.h"

namespace {

using platform_tests::TempFolder;

QString ToQString(const std::u16string& text)
{
    // not QString::fromUtf16, which drops a leading byte order mark
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

const std::vector<std::u16string>& TrickyTexts()
{
    static const std::vector<std::u16string> texts = {
        u"", u"/dev/ttyUSB0", u"\\\\.\\COM12", u" lead", u"trail ", u"a;b", u"a,b", u"x=y", u"\"quoted\"",
        u"@at", u"@@twice", u"tab\there", u"new\nline", u"cr\rlf", u"\x01" u"1", u"\x1f" u"f",
        u"Gr\u00FC\u00DFe", u"\u20AC 5", u"\u4E2D\u6587", u"\xD83D\xDE00", u"#hash", u";semi", u"[bracket]",
        u"100%", u"%20", u"back\\slash", u"0", u"-7",
    };
    return texts;
}

TEST(QSettingsAgrees, ItReadsWhatWeWrite)
{
    TempFolder folder;
    const std::string path = folder.File("ours.conf");
    platform::IniSettingsFile ours(path);
    const auto& texts = TrickyTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(ours.SetString(u"", u"Text" + platform::NumberText(static_cast<long long>(i)), texts[i]),
                  platform::SettingsError::None);
    }
    ASSERT_EQ(ours.SetInt(u"", u"PrevDevice", -1), platform::SettingsError::None);
    ASSERT_EQ(ours.SetInt(u"Group", u"Value", 7), platform::SettingsError::None);
    ASSERT_EQ(ours.SetString(u"General", u"Inner", u"g"), platform::SettingsError::None);
    ASSERT_EQ(ours.SetString(u"K\u00E4y", u"a b", u"x"), platform::SettingsError::None);

    QSettings theirs(QString::fromStdString(path), QSettings::IniFormat);
    ASSERT_EQ(theirs.status(), QSettings::NoError);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QVariant value = theirs.value(QStringLiteral("Text%1").arg(i));
        EXPECT_EQ(FromQString(value.toString()), texts[i]) << platform::Utf16ToUtf8(texts[i]);
    }
    EXPECT_EQ(theirs.value(QStringLiteral("PrevDevice")).toInt(), -1);
    EXPECT_EQ(theirs.value(QStringLiteral("Group/Value")).toInt(), 7);
    EXPECT_EQ(theirs.value(QStringLiteral("General/Inner")).toString(), QStringLiteral("g"));
    EXPECT_EQ(theirs.value(QString::fromUtf8("K\xC3\xA4y/a b")).toString(), QStringLiteral("x"));
}

TEST(QSettingsAgrees, WeReadWhatItWrites)
{
    TempFolder folder;
    const std::string path = folder.File("theirs.conf");
    const auto& texts = TrickyTexts();
    {
        QSettings theirs(QString::fromStdString(path), QSettings::IniFormat);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            theirs.setValue(QStringLiteral("Text%1").arg(i), ToQString(texts[i]));
        }
        theirs.setValue(QStringLiteral("PrevDevice"), 3);
        theirs.setValue(QStringLiteral("Group/Value"), -7);
        theirs.sync();
        ASSERT_EQ(theirs.status(), QSettings::NoError);
    }
    platform::IniSettingsFile ours(path);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(ours.GetString(u"", u"Text" + platform::NumberText(static_cast<long long>(i))), texts[i])
            << platform::Utf16ToUtf8(texts[i]);
    }
    EXPECT_EQ(ours.GetInt(u"", u"PrevDevice"), 3);
    EXPECT_EQ(ours.GetInt(u"Group", u"Value"), -7);
}

TEST(QSettingsAgrees, RawValuesReadTheSame)
{
    // values as a person might have edited them into the file (a backslash or an open quote at a line's
    // end, which join the next line for QSettings, are left out: our files never hold one)
    const std::vector<std::string> raws = {
        "  spaced  ", "\"quoted\"  ", "\\x41\\102", "a\\qb", "\"a\" \"b\"", "x \\t ",
    };
    TempFolder folder;
    std::string text = "[General]\n";
    for (std::size_t i = 0; i < raws.size(); ++i) {
        text += "Raw" + std::to_string(i) + "=" + raws[i] + "\n";
    }
    folder.Write("raw.conf", text);
    QSettings theirs(QString::fromStdString(folder.File("raw.conf")), QSettings::IniFormat);
    for (std::size_t i = 0; i < raws.size(); ++i) {
        EXPECT_EQ(platform::ini::UnescapeString(raws[i]),
                  FromQString(theirs.value(QStringLiteral("Raw%1").arg(i)).toString()))
            << raws[i];
    }
}

TEST(QSettingsAgrees, IntegersParseAsQStringToInt)
{
    for (const std::u16string text : {u"0", u"42", u"-1", u"+5", u" 7 ", u"2147483647", u"-2147483648",
                                      u"2147483648", u"", u"-", u"1x", u"0x10", u"\t9\n"}) {
        bool ok = false;
        const int theirs = ToQString(text).toInt(&ok);
        const std::optional<std::int32_t> ours = platform::ParseSettingsInt(text);
        EXPECT_EQ(ours.has_value(), ok) << platform::Utf16ToUtf8(text);
        if (ok && ours) {
            EXPECT_EQ(*ours, theirs);
        }
    }
}

TEST(QSettingsAgrees, TheUserStoreIsWhereQSettingsLooks)
{
    TempFolder folder;
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1), 0);
    const std::unique_ptr<platform::SettingsStore> ours = platform::OpenUserSettings(u"Quorvane", u"CorletteTest");
    ASSERT_EQ(ours->SetString(u"", u"PrevCOM", u"/dev/ttyUSB3"), platform::SettingsError::None);
    ASSERT_EQ(ours->SetInt(u"", u"PrevLang", 1), platform::SettingsError::None);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Quorvane"});

    QSettings theirs(QStringLiteral("Quorvane"), QStringLiteral("CorletteTest"));
    EXPECT_EQ(theirs.fileName().toStdString(), folder.File("Quorvane/CorletteTest.conf"));
    EXPECT_EQ(theirs.value(QStringLiteral("PrevCOM")).toString(), QStringLiteral("/dev/ttyUSB3"));
    EXPECT_EQ(theirs.value(QStringLiteral("PrevLang")).toInt(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
