// Device texts and what the information display makes of them, in German and English.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/text.h"
#include "corlette/engine/device_info.h"
#include "sim/bootloader/bootloader_device.h"

namespace corlette {
namespace {

using sim::bootloader::BuildBootLine;
using sim::bootloader::BuildMenuReply;
using sim::bootloader::DeviceSettings;
using Text = std::u16string;

// Device bytes go through the platform conversion, not a plain widening of unsigned values:
// ErasedHardwareBytesStayWide expects a byte 0xFF to arrive here as U+FFFF.
Text Bytes(const std::string& bytes)
{
    return platform::DeviceBytesToText(bytes);
}

// Gives Text::npos when the part is missing. Mid turns that into an empty text, so the two can be
// nested without a check between them.
size_t IndexOf(const Text& text, std::u16string_view part)
{
    return text.find(part);
}

// Like substr, but a start at or past the end, npos included, yields an empty text where substr
// would throw std::out_of_range. A length that runs past the end is cut to what is there.
Text Mid(const Text& text, size_t position, size_t length = Text::npos)
{
    return position >= text.size() ? Text() : text.substr(position, length);
}

// Works on its own copy of the text. `from` must not be empty: an empty part is found at every
// position and the loop would never end.
Text ReplaceAll(Text text, std::u16string_view from, std::u16string_view to)
{
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (size_t at = text.find(from); at != Text::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A menu reply as the session keeps it: cut to begin at "Bootloader".
Text MenuReply(const std::function<void(DeviceSettings&)>& change = {})
{
    // Settings are built anew for each call, so a change made for one case can't reach another.
    DeviceSettings settings;
    // The default argument is an empty std::function; calling it would throw
    // std::bad_function_call.
    if (change) {
        change(settings);
    }
    const Text reply = Bytes(BuildMenuReply(settings));
    return Mid(reply, IndexOf(reply, u"Bootloader"));
}

// Shown when the device sent nothing. A PIC32 row expects it in the left panel, the reply and the
// info text, with a single space in the other two labels; a ZEZ row expects it in the left panel
// alone.
const Text kNoneGerman = Text(u"Kein aktives Gerät angeschlossen!");
const Text kNoneEnglish = Text(u"No active device is connected!");

// One device text and what ComputeDeviceInfo should make of it. An expected empty Text and nullopt
// differ: the first demands that the label is set to nothing, the second leaves the content open
// for a PIC32 row and demands no change for a ZEZ row.
struct Case {
    const char* name;
    Text text;
    bool pic32Row;
    // Language of the display, not of the device: the English menu cases pass in the same German
    // text as the German ones.
    bool english;
    std::optional<Text> left;
    std::optional<Text> right;
    std::optional<Text> line;
    std::optional<Text> reply;     // nullopt: not changed
    std::optional<Text> infoText;  // nullopt: not changed
};

std::vector<Case> Cases()
{
    const Text german = MenuReply();
    // The firmware blocks are compared as fixed windows of 152 characters from their heading, so
    // the expectation depends on the menu's layout as well as its words.
    const Text flashGerman = Mid(german, IndexOf(german, Text(u"Firmware im Flash:")), 152);
    Text english = german;
    // Each pair has equal length, for example "Hersteller" and "Producer  " with 10 characters, or
    // "aktuelle" and " Current" with 8. The English text therefore keeps the German positions, and
    // the same windows and offsets fit both.
    for (const auto& [from, to] : {std::pair<std::u16string_view, std::u16string_view>{u"Hersteller", u"Producer  "},
                                   {u"Datum", u"Date "},
                                   {u"fach", u"fold"},
                                   {u"aktuelle", u" Current"},
                                   {u" im ", u" in "}}) {
        english = ReplaceAll(english, from, to);
    }
    // The heading starts with a space because " Current" is padded on the left to the width of
    // "aktuelle".
    const Text runningEnglish = Mid(english, IndexOf(english, Text(u" Current Firmware:")), 152);
    const Text failed = MenuReply([](DeviceSettings& s) { s.previousUpdateError = 7; });
    const Text empty = MenuReply([](DeviceSettings& s) { s.flashHasFirmware = false; });
    const Text bootLine = Bytes(BuildBootLine(DeviceSettings{}));
    // Captions stay German for an English display too; both boot line cases expect this text. The
    // version keeps its two padding spaces here, while the identification fields hold it trimmed.
    const Text bootFields =
        Text(u"\rSoftware:\tQV380MUX\rVersion:\t\tV 2.13  \rDatum:\t\t03.11.25");

    // Some rows pin offsets. In ErrorCodeCutOff, "Dat" and 20 spaces put "Fehlercode:" 23
    // characters after the start of "Dat", and with nothing behind it the message ends without a
    // code. ShortBlocks is 40 characters long, too short for a block, so both panels are expected
    // empty and not partly filled. BootLineAfterText puts two characters before "BOOT" and still
    // expects the same fields, so positions count from "BOOT".
    return {
        {"MenuGerman", german, true, false,
         Mid(german, IndexOf(german, Text(u"aktuelle Firmware:")), 152), flashGerman,
         Text(u"Letztes Update erfolgreich\r\n"), german,
         Text(u"Interner Bootloader im Gerät:") + Mid(german, 12, 140)},
        {"MenuEnglish", german, true, true, runningEnglish,
         Mid(english, IndexOf(english, Text(u"Firmware in Flash:")), 152),
         Text(u"Previous update of firmware was successful."), english,
         Text(u"Internal bootloader of the device:") + Mid(english, 12, 140)},
        {"ErrorCodeGerman", failed, true, false, std::nullopt, std::nullopt,
         Text(u"Letztes Update fehlerhaft, Fehlercode: 7\r\n"), failed, std::nullopt},
        {"ErrorCodeEnglish", failed, true, true, std::nullopt, std::nullopt,
         Text(u"Previous update of firmware was erroneous. Error code: 7"), std::nullopt,
         std::nullopt},
        {"ErrorCodeCutOff",
         Text(u"Firmware im Flash:\rDat") + Text(20, u' ') +
             Text(u"Fehlercode:"),
         true, true, Text(), std::nullopt,
         Text(u"Previous update of firmware was erroneous. Error code: "), std::nullopt,
         std::nullopt},
        {"NoFirmwareGerman", empty, true, false, std::nullopt,
         Text(u"Firmware im Flash:\r\nKeine Firmware geladen."), Text(), std::nullopt,
         std::nullopt},
        {"NoFirmwareEnglish", empty, true, true, std::nullopt,
         Text(u"Firmware in Flash:\rNo firmware loaded."), Text(), std::nullopt, std::nullopt},
        // Without "Dat" the previous-update line starts 22 characters into the text.
        {"ShortBlocks", Text(u"Bootloader: x\r\naktuelle Firmware: kurz\r\n"), true, false,
         Text(), Text(), Text(u"e Firmware: kurz\r\n"),
         Text(u"Bootloader: x\r\naktuelle Firmware: kurz\r\n"),
         Text(u"Interner Bootloader im Gerät:")},
        {"EmptyPic32German", Text(), true, false, kNoneGerman, Text(u" "), Text(u" "),
         kNoneGerman, kNoneGerman},
        {"EmptyPic32English", Text(), true, true, kNoneEnglish, Text(u" "), Text(u" "),
         kNoneEnglish, kNoneEnglish},
        {"BootLineGerman", bootLine, false, false, bootFields, std::nullopt, std::nullopt, std::nullopt,
         Text()},
        {"BootLineEnglish", bootLine, false, true, bootFields, std::nullopt, std::nullopt, std::nullopt,
         Text()},
        {"BootLineAfterText",
         Text(u"xyBOOT ") + Mid(bootLine, IndexOf(bootLine, Text(u"BOOT")) + 5), false, false,
         bootFields, std::nullopt, std::nullopt, std::nullopt, Text()},
        {"BootLineShort", Text(u"BOOT abc"), false, false,
         // Each caption goes in at its position or, past the end, at the end, in the order date, version,
         // software.
         Text(u"\rSoftware:\t\rDatum:\t\rVersion:\t\t\t"), std::nullopt, std::nullopt, std::nullopt,
         Text()},
        {"EmptyZez", Text(), false, true, kNoneEnglish, std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"LoadResultGerman", Text(u"Load beendet, 0 Fehler aufgetreten"), false, false,
         Text(u"Load beendet, 0 Fehler aufgetreten"), std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"LoadResultEnglish", Text(u"Load beendet, 0 Fehler aufgetreten"), false, true,
         Text(u"Load finished, 0 errors occurred"), std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        {"ZezOtherText", Text(u"Load gestartet"), false, false, std::nullopt, std::nullopt,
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
    auto check = [&](const char* what, const std::optional<Text>& expected,
                     const std::optional<Text>& actual) {
        if (expected) {
            // ASSERT leaves only this lambda, so the checks of the other labels still run. It also
            // keeps the next line from dereferencing an empty optional.
            ASSERT_TRUE(actual.has_value()) << what;
            EXPECT_EQ(platform::Utf16ToUtf8(*actual), platform::Utf16ToUtf8(*expected)) << what;
        } else if (!c.pic32Row) {
            EXPECT_FALSE(actual.has_value()) << what << " changed";
        } else {
            // With no expectation given, a PIC32 label may hold any text but must still be
            // written.
            EXPECT_TRUE(actual.has_value()) << what;
        }
    };
    check("1008", c.left, update.leftPanel);
    check("1009", c.right, update.rightPanel);
    check("1016", c.line, update.updateLine);
    check("deviceReply", c.reply, update.deviceReply);
    check("deviceInfoText", c.infoText, update.deviceInfoText);
}

INSTANTIATE_TEST_SUITE_P(Texts, DeviceInfoTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             // The name becomes part of the test name, so names must be unique
                             // within the suite and keep to letters and digits.
                             return std::string(param.param.name);
                         });

struct UpdateResultCase {
    const char* name;
    Text text;
    bool english;
    UpdateResult result;
    // The code as the device wrote it, a text and not a number; empty unless the update failed.
    Text code;
};

class UpdateResultTest : public ::testing::TestWithParam<UpdateResultCase> {};

TEST_P(UpdateResultTest, ReadFromTheDevicesOwnWords)
{
    const UpdateResultCase& c = GetParam();
    // The row is always PIC32 here, as the previous-update line belongs to the menu reply.
    const DeviceInfoUpdate update = ComputeDeviceInfo(c.text, true, c.english);
    ASSERT_TRUE(update.identification.has_value());
    EXPECT_EQ(update.identification->previousUpdate, c.result);
    EXPECT_EQ(platform::Utf16ToUtf8(update.identification->updateErrorCode), platform::Utf16ToUtf8(c.code));
}

// Both outcomes run in both languages because the result must come from the German device text,
// whatever language the display line is written in.
INSTANTIATE_TEST_SUITE_P(
    Menus, UpdateResultTest,
    ::testing::Values(
        UpdateResultCase{"SucceededGerman", MenuReply(), false, UpdateResult::Succeeded, {}},
        UpdateResultCase{"SucceededEnglish", MenuReply(), true, UpdateResult::Succeeded, {}},
        UpdateResultCase{"FailedGerman", MenuReply([](DeviceSettings& s) { s.previousUpdateError = 7; }), false,
                         UpdateResult::Failed, u"7"},
        UpdateResultCase{"FailedEnglish", MenuReply([](DeviceSettings& s) { s.previousUpdateError = 3; }), true,
                         UpdateResult::Failed, u"3"},
        UpdateResultCase{"NoUpdateLine", MenuReply([](DeviceSettings& s) { s.previousUpdateKnown = false; }),
                         false, UpdateResult::Unknown, {}},
        // Words on the line that are no menu reply say nothing of an update.
        UpdateResultCase{"NoMenu", Text(u"\r\nLetztes Update erfolgreich\r\n"), false, UpdateResult::Unknown, {}},
        UpdateResultCase{"Silent", Text(), false, UpdateResult::Unknown, {}}),
    [](const ::testing::TestParamInfo<UpdateResultCase>& param) { return std::string(param.param.name); });

TEST(DeviceInfoLayout, EnglishKeepsPositions)
{
    const Text reply = MenuReply();
    const DeviceInfoUpdate update = ComputeDeviceInfo(reply, true, true);
    ASSERT_TRUE(update.deviceReply && update.leftPanel);
    EXPECT_EQ(update.deviceReply->size(), reply.size());
    // Same position as "Hersteller:" in the German reply below: the translation must not shift
    // what follows.
    EXPECT_EQ(update.deviceReply->find(u"Producer  :"), 13u);
    EXPECT_TRUE(update.leftPanel->starts_with(u" Current Firmware:"));
    EXPECT_EQ(reply.find(u"Hersteller:"), 13u);
    // The caption has 11 characters and the value starts at offset 12. It is 16 wide, and two more
    // characters lead to "Version", however short the hardware name is.
    EXPECT_EQ(reply.find(u"Hardware  :") + 12 + 16 + 2, reply.find(u"Version"));
}

TEST(DeviceInfoLayout, ErasedHardwareBytesStayWide)
{
    const Text reply = MenuReply([](DeviceSettings& s) { s.hardware = std::string(16, '\xFF'); });
    const size_t key = reply.find(u"Hardware  :");
    // Needed before the arithmetic below: npos + 12 wraps round to 11, and Mid would then read
    // from the wrong place instead of returning nothing.
    ASSERT_NE(key, Text::npos);
    // All 16 characters must survive as U+FFFF, neither trimmed nor turned into U+00FF, or the
    // fields behind them would move.
    EXPECT_EQ(Mid(reply, key + 12, 16), Text(16, u'\xFFFF'));
}

using Fields = std::vector<std::pair<Text, Text>>;

struct IdentificationCase {
    const char* name;
    Text text;
    bool pic32Row;
    bool english;
    // True once a menu, a boot line or other PIC32 text has come in, even if it yields no fields,
    // as in Pic32NoMenu. Silence and a ZEZ load report leave it false.
    bool answered;
    Fields fields;
    // In the display language, unlike the fields: the previous-update line for a PIC32 menu, the
    // load report for a ZEZ, empty for a boot line.
    Text firmwareState;
};

std::vector<IdentificationCase> IdentificationCases()
{
    // Shared by the German and English cases, since keys and values don't depend on the display
    // language. The values are the simulator's default settings without padding, so changing a
    // default there means changing it here.
    const Fields pic32 = {
        {u"producer", u"Quorvane GmbH"},       {u"hardware", u"ALDERON6-R2"},
        {u"bootloader_version", u"2.04"},      {u"bootloader_date", u"14.03.2025"},
        {u"firmware_software", u"ALD6-FW"},    {u"firmware_version", u"3.08"},
        {u"firmware_date", u"02.12.25"},       {u"flash_software", u"ALD6-FW"},
        {u"flash_version", u"3.10"},           {u"flash_date", u"12.01.26"},
    };
    const Fields zez = {{u"software", u"QV380MUX"}, {u"version", u"V 2.13"}, {u"date", u"03.11.25"}};
    const Text bootLine = Bytes(BuildBootLine(DeviceSettings{}));
    return {
        {"Pic32German", MenuReply(), true, false, true, pic32, u"Letztes Update erfolgreich\r\n"},
        {"Pic32English", MenuReply(), true, true, true, pic32, u"Previous update of firmware was successful."},
        // Text on the line that is no menu reply shows, but identifies nothing.
        {"Pic32NoMenu", u"Bootloader bereit", true, false, true, {}, {}},
        {"Pic32Silent", Text(), true, false, false, {}, {}},
        {"ZezGerman", bootLine, false, false, true, zez, {}},
        {"ZezEnglish", bootLine, false, true, true, zez, {}},
        {"ZezLoadReport", u"Load beendet: 3 Pakete, 0 Fehler aufgetreten", false, true, false, {},
         u"Load finished: 3 Pakete, 0 errors occurred"},
        {"ZezSilent", Text(), false, false, false, {}, {}},
    };
}

class IdentificationTest : public ::testing::TestWithParam<IdentificationCase> {};

TEST_P(IdentificationTest, HoldsTheDevicesFieldsInTheirOrder)
{
    const IdentificationCase& c = GetParam();
    const DeviceInfoUpdate update = ComputeDeviceInfo(c.text, c.pic32Row, c.english);
    // Even a silent device gives an identification, one with answered false. Only a ZEZ text that
    // is neither boot line nor report leaves it unset.
    ASSERT_TRUE(update.identification.has_value());
    const DeviceIdentification& identification = *update.identification;
    EXPECT_EQ(identification.answered, c.answered);
    // Joins the fields into one string, such as "software=QV380MUX; version=V 2.13; date=03.11.25;
    // ", so that a single comparison covers keys, values and order, and a failure shows the whole
    // list.
    auto show = [](const Fields& fields) {
        std::string shown;
        for (const auto& [key, value] : fields) {
            shown += platform::Utf16ToUtf8(key) + "=" + platform::Utf16ToUtf8(value) + "; ";
        }
        return shown;
    };
    EXPECT_EQ(show(identification.fields), show(c.fields));
    EXPECT_EQ(platform::Utf16ToUtf8(identification.firmwareState), platform::Utf16ToUtf8(c.firmwareState));
}

INSTANTIATE_TEST_SUITE_P(Devices, IdentificationTest, ::testing::ValuesIn(IdentificationCases()),
                         [](const ::testing::TestParamInfo<IdentificationCase>& param) {
                             return std::string(param.param.name);
                         });

TEST(DeviceIdentificationLines, InformationDisplayAsLabelAndValue)
{
    const DeviceInfoUpdate update = ComputeDeviceInfo(Bytes(BuildBootLine(DeviceSettings{})), false, false);
    ASSERT_TRUE(update.identification.has_value());
    // The lines carry the display's captions with a colon and one space in place of the panel's
    // tabs, and trimmed values. The extra parentheses keep the macro from splitting the braced
    // list at its commas.
    EXPECT_EQ(update.identification->lines,
              (std::vector<Text>{u"Software: QV380MUX", u"Version: V 2.13", u"Datum: 03.11.25"}));
}

TEST(DeviceIdentificationLines, ZezTextWithoutBootLineOrReportKeepsTheIdentification)
{
    // Unset differs from empty: an empty identification would replace the one already shown, an
    // unset one reports no change.
    EXPECT_FALSE(ComputeDeviceInfo(u"Load gestartet", false, false).identification.has_value());
}

}  // namespace
}  // namespace corlette
