// Our conversions checked against Qt: the case tables hold what QString gives, and the device texts agree
// with Qt's sign extension for every byte.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "platform/text/text.h"
#include "tests/platform/text/text_cases.h"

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

TEST(QtAgrees, DeviceTextEveryByte)
{
    for (unsigned b = 0; b < 256; ++b) {
        EXPECT_EQ(platform::DeviceByteToChar(static_cast<std::uint8_t>(b)),
                  QtDeviceChar(static_cast<std::uint8_t>(b)).unicode())
            << b;
    }
}

}  // namespace
