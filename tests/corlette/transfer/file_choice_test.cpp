// The file choices that start the transfers: filters by language and device row, arming and disarming,
// and the readout and compare requests, on the user-interface thread without a device.
#include <gtest/gtest.h>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/transfer/transfer_threads.h"
#include "corlette/engine/file_choice.h"
#include "platform/text/text.h"
#include "tests/corlette/common/controller_probe.h"
#include "tests/corlette/common/fake_dialog_controls.h"

namespace corlette {
namespace {

using testing::FakeDialogControls;
using testing::MemoryProfile;
using namespace std::string_literals;

struct FilterCase {
    FileChoice choice;
    bool english;
    int row;
    const char* filter;
    const char* extension;
    bool save;
};

class Filters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filters, FollowLanguageAndRow)
{
    const FilterCase& c = GetParam();
    const FileDialogRequest request = FileDialogFor(c.choice, c.english, c.row);
    EXPECT_EQ(request.filter, platform::Utf8ToUtf16(c.filter));
    EXPECT_EQ(request.defaultExtension, platform::Utf8ToUtf16(c.extension));
    EXPECT_EQ(request.save, c.save);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Filters,
    ::testing::Values(
        FilterCase{FileChoice::AutoLoad, false, 1, "ZEZ Software (*.sx) |*.sx|Alle Dateien (*.*) |*.*||",
                   "sx", false},
        FilterCase{FileChoice::AutoLoad, true, 3, "ZEZ Software (*.sx) |*.sx|All Files (*.*) |*.*||", "sx",
                   false},
        FilterCase{FileChoice::AutoLoad, false, -1, "ZEZ Software (*.sx) |*.sx|Alle Dateien (*.*) |*.*||",
                   "sx", false},
        FilterCase{FileChoice::AutoLoad, false, 0,
                   "PIC32 Software (*.spic32) |*.spic32|Alle Dateien (*.*) |*.*||", "spic32", false},
        FilterCase{FileChoice::AutoLoad, true, 0,
                   "PIC32 Software (*.spic32) |*.spic32|All Files (*.*) |*.*||", "spic32", false},
        FilterCase{FileChoice::Readout, true, 0, "PIC32 Software (*.spic32) |*.spic32||", "spic32", true},
        FilterCase{FileChoice::Readout, false, 2, "ZEZ Software (*.sx) |*.sx||", "sx", true},
        FilterCase{FileChoice::Compare, false, 1, "PIC32 Software (*.spic32) |*.spic32||", "spic32", false}));

class FileChoiceTest : public ::testing::Test {
protected:
    FakeDialogControls ui;
    MemoryProfile profile;
    CCorletteDlg dlg{ui, profile, FirmwareTransfers()};
};

TEST_F(FileChoiceTest, ArmingShowsTheShortenedPathAndSwapsTheButtons)
{
    const std::u16string path = u"C:\\Alpha\\Beta\\Gamma\\firmware.spic32"s;         // 35 characters
    ui.SetControlWidth(kIdPathLine, 6 * 34);                                         // 6 pixels a character
    ui.AnswerNextFileDialog(path);
    ControllerStateOf(dlg).m_sessionPolls = 7;
    ControllerProbe::Run(dlg, DialogCommand::AutoLoadOn);
    EXPECT_EQ(ControllerStateOf(dlg).m_autoLoadPath.Get(), path);
    EXPECT_EQ(ui.State(kIdPathLine).text, u"C:\\Alpha\\...\\Gamma\\firmware.spic32"s);
    EXPECT_TRUE(ui.State(kIdAutoLoadOff).enabled);
    EXPECT_FALSE(ui.State(kIdAutoLoadOn).enabled);
    EXPECT_EQ(ControllerStateOf(dlg).m_sessionPolls, 0);

    // Armed: "Auto-Load on" asks for nothing, but the next poll decides again.
    ControllerStateOf(dlg).m_sessionPolls = 3;
    ControllerProbe::Run(dlg, DialogCommand::AutoLoadOn);
    EXPECT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_EQ(ControllerStateOf(dlg).m_sessionPolls, 0);

    ControllerStateOf(dlg).m_english = true;
    ControllerProbe::Run(dlg, DialogCommand::AutoLoadOff);
    EXPECT_TRUE(ControllerStateOf(dlg).m_autoLoadPath.Get().empty());
    EXPECT_EQ(ui.State(kIdPathLine).text, u"no file path chosen (Auto-Load off)"s);
    EXPECT_FALSE(ui.State(kIdAutoLoadOff).enabled);
    EXPECT_TRUE(ui.State(kIdAutoLoadOn).enabled);
}

TEST_F(FileChoiceTest, CancelledAutoLoadDialogChangesNothingButThePolls)
{
    ControllerStateOf(dlg).m_sessionPolls = 4;
    ControllerProbe::Run(dlg, DialogCommand::AutoLoadOn);
    EXPECT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_TRUE(ControllerStateOf(dlg).m_autoLoadPath.Get().empty());
    EXPECT_EQ(ui.State(kIdPathLine).text, u"keine Datei spezifiziert (Auto-Load aus)"s);
    EXPECT_TRUE(ui.State(kIdAutoLoadOn).enabled);
    EXPECT_EQ(ControllerStateOf(dlg).m_sessionPolls, 0);
}

TEST_F(FileChoiceTest, ReadoutPortThatCannotBeOpenedWithdrawsTheRequest)
{
    ControllerStateOf(dlg).m_portPath.Set(u"/dev/corlette-no-such-port"s);
    ControllerStateOf(dlg).m_portUnavailable = false;
    ControllerProbe::Run(dlg, DialogCommand::FirmwareToFile);
    ASSERT_TRUE(ControllerStateOf(dlg).m_readoutRequest);
    ui.AnswerNextFileDialog(u"/tmp/readout.spic32"s);
    ControllerProbe::ChooseReadoutFile(dlg);
    EXPECT_FALSE(ControllerStateOf(dlg).m_readoutRequest);
    EXPECT_FALSE(ControllerStateOf(dlg).m_fileDialogOpen);
    EXPECT_FALSE(ControllerStateOf(dlg).m_transferActive);
    EXPECT_TRUE(ControllerStateOf(dlg).m_portUnavailable);  // one list refresh, then the engine waits for the user
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, u"Port ist nicht verfügbar!"s);
    EXPECT_EQ(ControllerStateOf(dlg).m_readoutPath.Get(), u"/tmp/readout.spic32"s);
}

TEST_F(FileChoiceTest, CompareFileChosenWithoutSessionIsOnlyStored)
{
    ui.AnswerNextFileDialog(u"/tmp/cmp.spic32"s);
    ControllerProbe::Run(dlg, DialogCommand::CompareToFile);
    EXPECT_EQ(ControllerStateOf(dlg).m_comparePath.Get(), u"/tmp/cmp.spic32"s);
    EXPECT_FALSE(ControllerStateOf(dlg).m_transferActive);
    EXPECT_EQ(dlg.WorkerCount(), 0u);
}

}  // namespace
}  // namespace corlette
