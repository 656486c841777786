// Language switch, help text and Info dialog through the engine's commands, against the fake dialog; the
// searches and sessions whose texts they show come from the bootloader simulator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_engine.h"
#include "corlette/engine/device_rows.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/text/text.h"
#include "tests/corlette/common/engine_rig.h"
#include "tests/corlette/common/fake_dialog_controls.h"
#include "tests/corlette/common/tick_driver.h"

namespace corlette {
namespace {

using testing::FakeDialogControls;
using testing::MemoryProfile;
using testing::TickUntil;
using testing::WaitUntil;
using namespace std::string_literals;

// Drives the controller's language, help and info handlers against a fake dialog and an in-memory
// profile, then compares what they left there with fixed German and English texts. A handler
// writes to the fake controls, the menu mark and the profile, and the fake records the boxes it
// was asked to show. The fixture builds a new set of objects for each test, so nothing carries
// over between tests. Within a test the rounds of a loop share these objects, so each round first
// sets the state it depends on.
std::u16string S(const char16_t* text)
{
    return std::u16string(text);
}

// Splits at each line feed and keeps the piece after the last one, so the result has one entry
// more than the text has line feeds. "a\nb" gives two lines, "a\n" gives "a" and an empty line,
// and an empty text gives one empty line. A stray line feed at the end of a help text therefore
// changes the count.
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

// What the dialog does before its start and without a device: the shell's commands alone, or a search and a
// session of the simulator.
class ShellRig : protected testing::EngineRig {
protected:
    /// The engine over the fake dialog, not started and without a device.
    CorletteEngine& Shell()
    {
        if (!engine) {
            engine = std::make_unique<CorletteEngine>(ui, profile, FirmwareTransfers());
        }
        return *engine;
    }

    /// Starts the engine on a PIC32 device that stays off and ticks until the search has written the
    /// dialog's texts and runs its passes (each a step of the bar), which change none.
    void Search()
    {
        StartEngine(testing::Pic32Device(), kRowPic32);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(TickUntil(*engine, [this](const EngineView& view) {
            return view.searching && ui.ProgressStepCount() >= 1;
        }));
    }
};

class ShellTest : public ::testing::Test, protected ShellRig {};

struct FixedText {
    int id;
    const char16_t* german;
    const char16_t* english;
};

// Texts that a switch writes whatever the control held before. The path line and the status line
// are not listed, because their text also depends on an armed file, a search or a session.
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

// Checks the three places a switch has to keep in step: the control texts, the mark in the
// language menu and the stored choice. English is 1 and German 0 in both the mark and PrevLang,
// which the in-memory profile returns as text.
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

    Shell().SetLanguage(true);
    EXPECT_TRUE(Shell().View().english);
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

    Shell().SetLanguage(false);
    EXPECT_FALSE(Shell().View().english);
    ExpectLanguage(ui, profile, false);
    EXPECT_EQ(ui.Text(kIdPathLine), S(u"keine Datei spezifiziert (Auto-Load aus)"));

    // Choosing the active language again repeats every step.
    profile.WriteInt(u"PrevLang"s, 7);
    Shell().SetLanguage(false);
    ExpectLanguage(ui, profile, false);
}

TEST_F(ShellTest, ArmedFileKeepsItsShortenedPath)
{
    ui.SetControlWidth(kIdPathLine, 6 * 19);  // 6 pixels a character
    ui.AnswerNextFileDialog(u"C:\\fw\\release\\image.spic32"s);
    Shell().ArmFile();
    ASSERT_EQ(ui.Text(kIdPathLine), u"C:\\...\\image.spic32"s);
    Shell().SetLanguage(true);
    EXPECT_EQ(ui.Text(kIdPathLine), u"C:\\...\\image.spic32"s);
    Shell().SetLanguage(false);
    EXPECT_EQ(ui.Text(kIdPathLine), u"C:\\...\\image.spic32"s);
}

// What the engine does while the language changes; a search and a session at once never hold together.
enum class Activity { None, Search, Session };

struct StatusCase {
    const char* name;
    Activity activity;
    const char16_t* english;
    const char16_t* german;
};

class StatusLine : public ::testing::TestWithParam<StatusCase>, protected ShellRig {};

TEST_P(StatusLine, FollowsSearchAndSession)
{
    const StatusCase& c = GetParam();
    if (c.activity == Activity::Search) {
        Search();
    } else if (c.activity == Activity::Session) {
        // A ZEZ session sends nothing and writes no text after its start (its bar then stands full).
        StartEngine(testing::ZezDevice(), 1);
        ASSERT_TRUE(TickUntil(*engine, [](const EngineView& view) { return view.searching; }));
        device->PowerOn();
        ASSERT_TRUE(TickUntil(*engine, [](const EngineView& view) {
            return view.sessionActive && view.progress.high == 200 && view.progress.pos == 200;
        }));
    }
    ui.SetText(kIdStatusLine, u"copying software to flash"s);
    ui.SetText(kIdLeftPanel, u"aktuelle Firmware: 1.0"s);
    Shell().SetLanguage(true);
    EXPECT_EQ(ui.Text(kIdStatusLine), S(c.english));
    // Also during a session the left panel falls back to the no-active-device text.
    EXPECT_EQ(ui.Text(kIdLeftPanel), u"No active device is connected!"s);
    Shell().SetLanguage(false);
    EXPECT_EQ(ui.Text(kIdStatusLine), S(c.german));
    EXPECT_EQ(ui.Text(kIdLeftPanel), S(u"Kein aktives Gerät angeschlossen!"));
    const EngineView view = Shell().View();
    EXPECT_EQ(view.searching, c.activity == Activity::Search);
    EXPECT_EQ(view.sessionActive, c.activity == Activity::Session);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatusLine,
    ::testing::Values(
        StatusCase{"searching", Activity::Search, u"searching for device", u"Suche nach Gerät"},
        StatusCase{"session", Activity::Session, u"device connected and ready", u"Gerät angeschlossen und bereit"},
        StatusCase{"neither", Activity::None, u"copying software to flash", u"copying software to flash"}),
    [](const ::testing::TestParamInfo<StatusCase>& param) { return std::string(param.param.name); });

TEST_F(ShellTest, HelpShowsTheTextOfTheLanguage)
{
    Shell().ShowHelp();
    Shell().SetLanguage(true);
    Shell().ShowHelp();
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

TEST_F(ShellTest, InfoDeviceLineIsEmptyBeforeAnyDeviceText)
{
    Shell().ShowInfo();
    EXPECT_EQ(ui.AboutBoxes().back(), u""s);
    Shell().SetLanguage(true);
    Shell().ShowInfo();
    EXPECT_EQ(ui.AboutBoxes().back(), u""s);
}

// The Info box's device line is the text the last search or poll composed, in the language of that moment;
// only the whole no-active-device sentence follows the language the box is shown in.
class InfoDeviceLine : public ::testing::TestWithParam<bool>, protected ShellRig {};

TEST_P(InfoDeviceLine, TranslatesOnlyTheNoDeviceSentence)
{
    const bool composedInEnglish = GetParam();
    const auto sentence = [](bool english) { return std::u16string(text::kNoActiveDevice.In(english)); };
    profile.WriteInt(u"PrevLang"s, composedInEnglish ? 1 : 0);
    Search();
    ASSERT_EQ(engine->View().english, composedInEnglish);
    // The first poll with the armed file hands over to the load and ends the session: its text stays.
    ui.AnswerNextFileDialog(u"/nonexistent/armed.spic32"s);
    engine->ArmFile();

    // The search composed the sentence.
    engine->ShowInfo();
    EXPECT_EQ(ui.AboutBoxes().back(), sentence(composedInEnglish));
    engine->SetLanguage(!composedInEnglish);
    engine->ShowInfo();
    EXPECT_EQ(ui.AboutBoxes().back(), sentence(!composedInEnglish));
    engine->SetLanguage(composedInEnglish);

    // A poll composed the bootloader's heading and description: shown unchanged in the other language.
    device->PowerOn();
    ASSERT_TRUE(TickUntil(*engine, [](const EngineView& view) { return view.sessionActive || view.loadStarting; }));
    // No more ticks: the load stays requested.
    ASSERT_TRUE(WaitUntil([&] {
        const EngineView view = engine->View();
        return view.loadStarting && view.sessionIdle;
    }));
    engine->ShowInfo();
    const std::u16string composed = ui.AboutBoxes().back();
    const std::u16string heading(text::kInternalBootloader.In(composedInEnglish));
    EXPECT_TRUE(composed.starts_with(heading + (composedInEnglish ? u"\nProducer" : u"\nHersteller")))
        << platform::Utf16ToUtf8(composed);
    engine->SetLanguage(!composedInEnglish);
    engine->ShowInfo();
    EXPECT_EQ(ui.AboutBoxes().back(), composed);
    EXPECT_EQ(ui.AboutBoxes().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Table, InfoDeviceLine, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "composedInEnglish" : "composedInGerman");
                         });

TEST_F(ShellTest, InfoLeftOtherThanByOkRevealsTheDiagnosticLine)
{
    ui.AnswerNextAboutBox(true);
    Shell().ShowInfo();
    EXPECT_FALSE(ui.IsVisible(kIdDiagnosticLine));

    ui.AnswerNextAboutBox(false);
    Shell().ShowInfo();
    EXPECT_TRUE(ui.IsVisible(kIdDiagnosticLine));

    // Nothing hides it again.
    ui.AnswerNextAboutBox(true);
    Shell().ShowInfo();
    EXPECT_TRUE(ui.IsVisible(kIdDiagnosticLine));
}

}  // namespace
}  // namespace corlette
