// Our conversions checked against Qt and against the Qt-based code of both programs today: the case
// tables hold what QString gives, and the code page and the device texts agree for every byte and
// character.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "larkspan/engine/windows_1252.h"
#include "platform/text.h"
#include "tests/platform/text_cases.h"

namespace {

/// A device byte as a QChar, the way the serial programs made it with Qt: by sign extension.
QChar QtDeviceChar(std::uint8_t byte)
{
    return QChar(static_cast<char16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(byte))));
}

QString ToQString(const std::u16string& text)
{
    // not QString::fromUtf16, which drops a leading byte order mark
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

TEST(QtAgrees, Utf8Decoding)
{
    for (const auto& c : text_cases::Utf8Decoding()) {
        const QByteArray bytes(c.bytes.data(), static_cast<qsizetype>(c.bytes.size()));
        EXPECT_EQ(QString::fromUtf8(bytes), ToQString(c.text)) << c.what;
    }
}

TEST(QtAgrees, Utf8Encoding)
{
    for (const auto& c : text_cases::Utf8Encoding()) {
        EXPECT_EQ(ToQString(c.text).toUtf8().toStdString(), c.bytes) << c.what;
    }
}

TEST(QtAgrees, Formatting)
{
    for (const auto& c : text_cases::Formatting()) {
        const QString pattern = ToQString(c.pattern);
        const auto& a = c.args;
        QString result;
        switch (a.size()) {
        case 1:
            result = pattern.arg(ToQString(a[0]));
            break;
        case 2:
            result = pattern.arg(ToQString(a[0]), ToQString(a[1]));
            break;
        case 9:
            result = pattern.arg(ToQString(a[0]), ToQString(a[1]), ToQString(a[2]), ToQString(a[3]),
                                 ToQString(a[4]), ToQString(a[5]), ToQString(a[6]), ToQString(a[7]),
                                 ToQString(a[8]));
            break;
        default:
            FAIL() << "no case for " << a.size() << " arguments";
        }
        EXPECT_EQ(result, ToQString(c.expected)) << c.what;
    }
}

TEST(QtAgrees, Windows1252EveryByte)
{
    for (unsigned b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(platform::Windows1252ToUtf16(byte), FromQString(larkspan::fromWindows1252(byte))) << b;
    }
}

TEST(QtAgrees, Windows1252EveryCharacter)
{
    for (unsigned c = 0; c < 0x10000; ++c) {
        const std::u16string text(1, static_cast<char16_t>(c));
        const std::optional<std::string> theirs = larkspan::toWindows1252(ToQString(text));
        const platform::Windows1252Result ours = platform::Utf16ToWindows1252(text);
        ASSERT_EQ(ours.Ok(), theirs.has_value()) << c;
        if (theirs) {
            EXPECT_EQ(ours.bytes, *theirs) << c;
        }
    }
}

TEST(QtAgrees, DeviceTextEveryByte)
{
    for (unsigned b = 0; b < 256; ++b) {
        EXPECT_EQ(platform::DeviceByteToChar(static_cast<std::uint8_t>(b)),
                  QtDeviceChar(static_cast<std::uint8_t>(b)).unicode())
            << b;
    }
}

}  // namespace
