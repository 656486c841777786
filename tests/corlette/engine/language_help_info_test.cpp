// Language switch, help text and Info dialog of the controller, against the fake dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/text/text.h"
#include "tests/corlette/common/controller_probe.h"
#include "tests/corlette/common/fake_dialog_controls.h"

namespace corlette {
namespace {

using testing::FakeDialogControls;
using testing::MemoryProfile;
using namespace std::string_literals;

std::u16string S(const char16_t* text)
{
    return std::u16string(text);
}

std::vector<std::u16string> Lines(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t begin = 0;
    for (size_t end = text.find(u'\n'); end != std::u16string::npos; end = text.find(u'\n', begin)) {
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    lines.push_back(text.substr(begin));
    return lines;
}

class ShellTest : public ::testing::Test {
protected:
    FakeDialogControls ui;
    MemoryProfile profile;
    CCorletteDlg dlg{ui, profile, FirmwareTransfers()};
};

struct FixedText {
    int id;
    const char16_t* german;
    const char16_t* english;
};

const FixedText kFixedTexts[] = {
    {kIdDeviceLabel, u"Gerät:", u"Device:"},
    {kIdAutoLoadFrame, u"Automatisches Dateiladen", u"Auto-Load"},
    {kIdPathLabel, u"Pfad:", u"Path:"},
    {kIdAutoLoadOn, u"Auto-Load an", u"Auto-Load on"},
    {kIdAutoLoadOff, u"Auto-Load aus", u"Auto-Load off"},
    {kIdFirmwareToFile, u"Firmware -> Datei", u"Firmware -> File"},
    {kIdCompareToFile, u"mit Datei vergleichen", u"Compare to File"},
    {kIdHelp, u"Hilfe...", u"Help..."},
    {kIdQuit, u"Beenden", u"Quit"},
    {kIdDisconnect, u"Trennen", u"Disconnect"},
    {kIdLeftPanel, u"Kein aktives Gerät angeschlossen!", u"No active device is connected!"},
};

void ExpectLanguage(FakeDialogControls& ui, MemoryProfile& profile, bool english)
{
    for (const FixedText& t : kFixedTexts) {
        EXPECT_EQ(ui.Text(t.id), S(english ? t.english : t.german)) << "control " << t.id;
    }
    EXPECT_EQ(ui.CheckedLanguageItem(), english ? 1 : 0);
    EXPECT_EQ(profile.Values()[u"PrevLang"s], english ? u"1"s : u"0"s);
}

TEST_F(ShellTest, SwitchesBackAndForthWithoutArmedFile)
{
    ui.SetText(kIdStatusLine, u"Lade Software"s);
    ui.SetText(kIdRightPanel, u"right"s);
    ui.SetText(kIdUpdateResultLine, u"result"s);

    ControllerProbe::Run(dlg, DialogCommand::LanguageEnglish);
    EXPECT_TRUE(ControllerStateOf(dlg).m_english);
    ExpectLanguage(ui, profile, true);
    EXPECT_EQ(ui.Text(kIdPathLine), u"no file path chosen (Auto-Load off)"s);
    // A status text of another activity stays in the language it was written in; panels 1009 and 1016 stay.
    EXPECT_EQ(ui.Text(kIdStatusLine), u"Lade Software"s);
    EXPECT_EQ(ui.Text(kIdRightPanel), u"right"s);
    EXPECT_EQ(ui.Text(kIdUpdateResultLine), u"result"s);
    // Texts that are the same in both languages are not touched.
    EXPECT_EQ(ui.Text(kIdInfo), u"Info..."s);
    EXPECT_EQ(ui.Text(kIdPortLabel), u"Port:"s);
    EXPECT_EQ(ui.Text(kIdStopStart), u"Stop"s);

    ControllerProbe::Run(dlg, DialogCommand::LanguageGerman);
    EXPECT_FALSE(ControllerStateOf(dlg).m_english);
    ExpectLanguage(ui, profile, false);
    EXPECT_EQ(ui.Text(kIdPathLine), S(u"keine Datei spezifiziert (Auto-Load aus)"));

    // Choosing the active language again repeats every step.
    profile.WriteInt(u"PrevLang"s, 7);
    ControllerProbe::Run(dlg, DialogCommand::LanguageGerman);
    ExpectLanguage(ui, profile, false);
}

TEST_F(ShellTest, ArmedFileKeepsItsShortenedPath)
{
    ControllerStateOf(dlg).m_autoLoadPath.Set(u"C:\\fw\\image.spic32"s);
    ui.SetText(kIdPathLine, u"C:\\...\\image.spic32"s);
    ControllerProbe::Run(dlg, DialogCommand::LanguageEnglish);
    EXPECT_EQ(ui.Text(kIdPathLine), u"C:\\...\\image.spic32"s);
    ControllerProbe::Run(dlg, DialogCommand::LanguageGerman);
    EXPECT_EQ(ui.Text(kIdPathLine), u"C:\\...\\image.spic32"s);
}

TEST_F(ShellTest, StatusLineFollowsSearchAndSessionConnectedTextWins)
{
    struct Case {
        bool searching;
        bool session;
        const char16_t* english;
        const char16_t* german;
    };
    const Case cases[] = {
        {true, false, u"searching for device", u"Suche nach Gerät"},
        {false, true, u"device connected and ready", u"Gerät angeschlossen und bereit"},
        {true, true, u"device connected and ready", u"Gerät angeschlossen und bereit"},
        {false, false, u"copying software to flash", u"copying software to flash"},
    };
    for (const Case& c : cases) {
        ui.SetText(kIdStatusLine, u"copying software to flash"s);
        ui.SetText(kIdLeftPanel, u"aktuelle Firmware: 1.0"s);
        ControllerStateOf(dlg).m_searching = c.searching;
        ControllerStateOf(dlg).m_sessionActive = c.session;
        ControllerProbe::Run(dlg, DialogCommand::LanguageEnglish);
        EXPECT_EQ(ui.Text(kIdStatusLine), S(c.english));
        // Also during a session the left panel falls back to the no-active-device text.
        EXPECT_EQ(ui.Text(kIdLeftPanel), u"No active device is connected!"s);
        ControllerProbe::Run(dlg, DialogCommand::LanguageGerman);
        EXPECT_EQ(ui.Text(kIdStatusLine), S(c.german));
        EXPECT_EQ(ui.Text(kIdLeftPanel), S(u"Kein aktives Gerät angeschlossen!"));
    }
}

TEST_F(ShellTest, HelpShowsTheTextOfTheLanguage)
{
    ControllerProbe::Run(dlg, DialogCommand::Help);
    ControllerProbe::Run(dlg, DialogCommand::LanguageEnglish);
    ControllerProbe::Run(dlg, DialogCommand::Help);
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 2u);

    const std::vector<std::u16string> german = Lines(boxes[0].text);
    ASSERT_EQ(german.size(), 10u);
    EXPECT_EQ(german[0], S(u"Sobald eine Software-Datei im Feld \"Automatisches Laden\" ausgewählt"));
    EXPECT_EQ(german[8], S(u"der linken Box neu an bzw. trennen Sie das angeschlossene Gerät kurz"));
    EXPECT_EQ(german[9], S(u"von der Stromversorgung."));
    EXPECT_EQ(boxes[0].caption, S(u"Hilfe: Bootloader für QV-Geräte"));

    const std::vector<std::u16string> english = Lines(boxes[1].text);
    ASSERT_EQ(english.size(), 8u);
    EXPECT_EQ(english[0], u"If a software file is specified in the \"Auto-Load\" panel, this file"s);
    EXPECT_EQ(english[7], u"Then try again to disconnect and reconnect the device's power supply."s);
    EXPECT_EQ(boxes[1].caption, u"Help: Bootloader for QV devices"s);

    for (const auto& box : boxes) {
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
        EXPECT_EQ(box.icon, MessageIcon::Information);
    }
}

TEST_F(ShellTest, InfoDeviceLineTranslatesOnlyTheNoDeviceSentence)
{
    struct Case {
        bool english;
        const char16_t* stored;
        const char16_t* shown;
    };
    const Case cases[] = {
        {false, u"", u""},
        {true, u"", u""},
        {true, u"Kein aktives Gerät angeschlossen!", u"No active device is connected!"},
        {false, u"No active device is connected!", u"Kein aktives Gerät angeschlossen!"},
        {true, u"No active device is connected!", u"No active device is connected!"},
        {false, u"Kein aktives Gerät angeschlossen!", u"Kein aktives Gerät angeschlossen!"},
        // A heading composed in the other language is shown unchanged.
        {true, u"Interner Bootloader im Gerät: PIC32 BL 2.1", u"Interner Bootloader im Gerät: PIC32 BL 2.1"},
        {false, u"Internal bootloader of the device: PIC32 BL 2.1",
         u"Internal bootloader of the device: PIC32 BL 2.1"},
    };
    for (const Case& c : cases) {
        ControllerStateOf(dlg).m_english = c.english;
        ControllerStateOf(dlg).m_deviceInfoText.Set(S(c.stored));
        ControllerProbe::Run(dlg, DialogCommand::Info);
        EXPECT_EQ(ui.AboutBoxes().back(), S(c.shown));
    }
}

TEST_F(ShellTest, InfoLeftOtherThanByOkRevealsTheDiagnosticLine)
{
    ui.AnswerNextAboutBox(true);
    ControllerProbe::Run(dlg, DialogCommand::Info);
    EXPECT_FALSE(ui.IsVisible(kIdDiagnosticLine));

    ui.AnswerNextAboutBox(false);
    ControllerProbe::Run(dlg, DialogCommand::Info);
    EXPECT_TRUE(ui.IsVisible(kIdDiagnosticLine));

    // Nothing hides it again.
    ui.AnswerNextAboutBox(true);
    ControllerProbe::Run(dlg, DialogCommand::Info);
    EXPECT_TRUE(ui.IsVisible(kIdDiagnosticLine));
}

}  // namespace
}  // namespace corlette
