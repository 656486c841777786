// Device texts and what the information display makes of them, in German and English.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "corlette/engine/device_info.h"
#include "sim/bootloader/bootloader_device.h"

namespace corlette {
namespace {

using sim::bootloader::BuildBootLine;
using sim::bootloader::BuildMenuReply;
using sim::bootloader::DeviceSettings;

QString Bytes(const std::string& bytes)
{
    QString text;
    for (char c : bytes) {
        text.append(QChar(static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(c)))));
    }
    return text;
}

// A menu reply as the session keeps it: cut to begin at "Bootloader".
QString MenuReply(const std::function<void(DeviceSettings&)>& change = {})
{
    DeviceSettings settings;
    if (change) {
        change(settings);
    }
    const QString reply = Bytes(BuildMenuReply(settings));
    return reply.mid(reply.indexOf(QStringLiteral("Bootloader")));
}

const QString kNoneGerman = QStringLiteral("Kein aktives Gerät angeschlossen!");
const QString kNoneEnglish = QStringLiteral("No active device is connected!");

struct Case {
    const char* name;
    QString text;
    bool pic32Row;
    bool english;
    std::optional<QString> left;
    std::optional<QString> right;
    std::optional<QString> line;
    std::optional<QString> reply;     // nullopt: not changed
    std::optional<QString> infoText;  // nullopt: not changed
};

std::vector<Case> Cases()
{
    const QString german = MenuReply();
    const QString flashGerman = german.mid(german.indexOf(QStringLiteral("Firmware im Flash:")), 152);
    QString english = german;
    english.replace(QStringLiteral("Hersteller"), QStringLiteral("Producer  "))
        .replace(QStringLiteral("Datum"), QStringLiteral("Date "))
        .replace(QStringLiteral("fach"), QStringLiteral("fold"))
        .replace(QStringLiteral("aktuelle"), QStringLiteral(" Current"))
        .replace(QStringLiteral(" im "), QStringLiteral(" in "));
    const QString runningEnglish = english.mid(english.indexOf(QStringLiteral(" Current Firmware:")), 152);
    const QString failed = MenuReply([](DeviceSettings& s) { s.previousUpdateError = 7; });
    const QString empty = MenuReply([](DeviceSettings& s) { s.flashHasFirmware = false; });
    const QString bootLine = Bytes(BuildBootLine(DeviceSettings{}));
    const QString bootFields =
        QStringLiteral("\rSoftware:\tQV380MUX\rVersion:\t\tV 2.13  \rDatum:\t\t03.11.25");

    return {
        {"MenuGerman", german, true, false,
         german.mid(german.indexOf(QStringLiteral("aktuelle Firmware:")), 152), flashGerman,
         QStringLiteral("Letztes Update erfolgreich\r\n"), german,
         QStringLiteral("Interner Bootloader im Gerät:") + german.mid(12, 140)},
        {"MenuEnglish", german, true, true, runningEnglish,
         english.mid(english.indexOf(QStringLiteral("Firmware in Flash:")), 152),
         QStringLiteral("Previous update of firmware was successful."), english,
         QStringLiteral("Internal bootloader of the device:") + english.mid(12, 140)},
        {"ErrorCodeGerman", failed, true, false, std::nullopt, std::nullopt,
         QStringLiteral("Letztes Update fehlerhaft, Fehlercode: 7\r\n"), failed, std::nullopt},
        {"ErrorCodeEnglish", failed, true, true, std::nullopt, std::nullopt,
         QStringLiteral("Previous update of firmware was erroneous. Error code: 7"), std::nullopt,
         std::nullopt},
        {"ErrorCodeCutOff",
         QStringLiteral("Firmware im Flash:\rDat") + QString(20, QLatin1Char(' ')) +
             QStringLiteral("Fehlercode:"),
         true, true, QString(), std::nullopt,
         QStringLiteral("Previous update of firmware was erroneous. Error code: "), std::nullopt,
         std::nullopt},
        {"NoFirmwareGerman", empty, true, false, std::nullopt,
         QStringLiteral("Firmware im Flash:\r\nKeine Firmware geladen."), QString(), std::nullopt,
         std::nullopt},
        {"NoFirmwareEnglish", empty, true, true, std::nullopt,
         QStringLiteral("Firmware in Flash:\rNo firmware loaded."), QString(), std::nullopt, std::nullopt},
        // Without "Dat" the previous-update line starts 22 characters into the text.
        {"ShortBlocks", QStringLiteral("Bootloader: x\r\naktuelle Firmware: kurz\r\n"), true, false,
         QString(), QString(), QStringLiteral("e Firmware: kurz\r\n"),
         QStringLiteral("Bootloader: x\r\naktuelle Firmware: kurz\r\n"),
         QStringLiteral("Interner Bootloader im Gerät:")},
        {"EmptyPic32German", QString(), true, false, kNoneGerman, QStringLiteral(" "), QStringLiteral(" "),
         kNoneGerman, kNoneGerman},
        {"EmptyPic32English", QString(), true, true, kNoneEnglish, QStringLiteral(" "), QStringLiteral(" "),
         kNoneEnglish, kNoneEnglish},
        {"BootLineGerman", bootLine, false, false, bootFields, std::nullopt, std::nullopt, std::nullopt,
         QString()},
        {"BootLineEnglish", bootLine, false, true, bootFields, std::nullopt, std::nullopt, std::nullopt,
         QString()},
        {"BootLineAfterText",
         QStringLiteral("xyBOOT ") + bootLine.mid(bootLine.indexOf(QStringLiteral("BOOT")) + 5), false, false,
         bootFields, std::nullopt, std::nullopt, std::nullopt, QString()},
        {"BootLineShort", QStringLiteral("BOOT abc"), false, false,
         // Each caption goes in at its position or, past the end, at the end, in the order date, version,
         // software.
         QStringLiteral("\rSoftware:\t\rDatum:\t\rVersion:\t\t\t"), std::nullopt, std::nullopt, std::nullopt,
         QString()},
        {"EmptyZez", QString(), false, true, kNoneEnglish, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"LoadResultGerman", QStringLiteral("Load beendet, 0 Fehler aufgetreten"), false, false,
         QStringLiteral("Load beendet, 0 Fehler aufgetreten"), std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"LoadResultEnglish", QStringLiteral("Load beendet, 0 Fehler aufgetreten"), false, true,
         QStringLiteral("Load finished, 0 errors occurred"), std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"ZezOtherText", QStringLiteral("Load gestartet"), false, false, std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
    };
}

class DeviceInfoTest : public ::testing::TestWithParam<Case> {};

TEST_P(DeviceInfoTest, LabelsAndFields)
{
    const Case& c = GetParam();
    const DeviceInfoUpdate update = ComputeDeviceInfo(c.text, c.pic32Row, c.english);
    // A PIC32 text sets every label and field (an expectation left out is not checked); a ZEZ text changes
    // only what the case names.
    auto check = [&](const char* what, const std::optional<QString>& expected,
                     const std::optional<QString>& actual) {
        if (expected) {
            ASSERT_TRUE(actual.has_value()) << what;
            EXPECT_EQ(actual->toStdString(), expected->toStdString()) << what;
        } else if (!c.pic32Row) {
            EXPECT_FALSE(actual.has_value()) << what << " changed";
        } else {
            EXPECT_TRUE(actual.has_value()) << what;
        }
    };
    check("1008", c.left, update.leftPanel);
    check("1009", c.right, update.rightPanel);
    check("1016", c.line, update.updateLine);
    check("m_deviceReply", c.reply, update.deviceReply);
    check("m_deviceInfoText", c.infoText, update.deviceInfoText);
}

INSTANTIATE_TEST_SUITE_P(Texts, DeviceInfoTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

TEST(DeviceInfoLayout, EnglishKeepsPositions)
{
    const QString reply = MenuReply();
    const DeviceInfoUpdate update = ComputeDeviceInfo(reply, true, true);
    ASSERT_TRUE(update.deviceReply && update.leftPanel);
    EXPECT_EQ(update.deviceReply->size(), reply.size());
    EXPECT_EQ(update.deviceReply->indexOf(QStringLiteral("Producer  :")), 13);
    EXPECT_TRUE(update.leftPanel->startsWith(QStringLiteral(" Current Firmware:")));
    EXPECT_EQ(reply.indexOf(QStringLiteral("Hersteller:")), 13);
    EXPECT_EQ(reply.indexOf(QStringLiteral("Hardware  :")) + 12 + 16 + 2,
              reply.indexOf(QStringLiteral("Version")));
}

TEST(DeviceInfoLayout, ErasedHardwareBytesStayWide)
{
    const QString reply = MenuReply([](DeviceSettings& s) { s.hardware = std::string(16, '\xFF'); });
    const qsizetype key = reply.indexOf(QStringLiteral("Hardware  :"));
    ASSERT_GE(key, 0);
    EXPECT_EQ(reply.mid(key + 12, 16), QString(16, QChar(0xFFFF)));
}

}  // namespace
}  // namespace corlette
