// The file choices that start the transfers: filters by language and device row, arming and disarming, and
// the compare request, through the engine's commands without a device.
#include <gtest/gtest.h>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_engine.h"
#include "corlette/engine/file_choice.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/text/text.h"
#include "tests/corlette/common/fake_dialog_controls.h"

namespace corlette {
namespace {

using testing::FakeDialogControls;
using testing::MemoryProfile;
using namespace std::string_literals;

// Row 0 gets the PIC32 filter, and the other rows tried, -1 included, get the ZEZ one; Compare
// stays with PIC32 even at row 1. In this table only AutoLoad adds the all-files entry, which is
// the one part of the text that changes with the language.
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
    CorletteEngine engine{ui, profile, FirmwareTransfers()};
};

TEST_F(FileChoiceTest, ArmingShowsTheShortenedPathAndSwapsTheButtons)
{
    const std::u16string path = u"C:\\Alpha\\Beta\\Gamma\\firmware.spic32"s;         // 35 characters
    ui.SetControlWidth(kIdPathLine, 6 * 34);                                         // 6 pixels a character
    ui.AnswerNextFileDialog(path);
    engine.ArmFile();
    EXPECT_EQ(engine.View().armedFile, path);
    EXPECT_EQ(ui.State(kIdPathLine).text, u"C:\\Alpha\\...\\Gamma\\firmware.spic32"s);
    EXPECT_TRUE(ui.State(kIdAutoLoadOff).enabled);
    EXPECT_FALSE(ui.State(kIdAutoLoadOn).enabled);

    // Armed: "Auto-Load on" asks for nothing.
    engine.ArmFile();
    EXPECT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_EQ(engine.View().armedFile, path);

    engine.SetLanguage(true);
    engine.DisarmFile();
    EXPECT_TRUE(engine.View().armedFile.empty());
    EXPECT_FALSE(engine.View().FileArmed());
    EXPECT_EQ(ui.State(kIdPathLine).text, u"no file path chosen (Auto-Load off)"s);
    EXPECT_FALSE(ui.State(kIdAutoLoadOff).enabled);
    EXPECT_TRUE(ui.State(kIdAutoLoadOn).enabled);
}

TEST_F(FileChoiceTest, CancelledAutoLoadDialogChangesNothing)
{
    engine.ArmFile();
    EXPECT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_TRUE(engine.View().armedFile.empty());
    EXPECT_EQ(ui.State(kIdPathLine).text, u"keine Datei spezifiziert (Auto-Load aus)"s);
    EXPECT_TRUE(ui.State(kIdAutoLoadOn).enabled);
}

TEST_F(FileChoiceTest, CompareFileChosenWithoutSessionStartsNothing)
{
    ui.AnswerNextFileDialog(u"/tmp/cmp.spic32"s);
    engine.Compare();
    const auto dialogs = ui.FileDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].defaultExtension, u"spic32"s);
    EXPECT_FALSE(dialogs[0].save);
    EXPECT_EQ(ui.UnusedFileAnswers(), 0u);
    const EngineView view = engine.View();
    EXPECT_FALSE(view.transferActive);
    EXPECT_EQ(view.transferOutcome, TransferOutcome{});
    EXPECT_TRUE(ui.Boxes().empty());
}

}  // namespace
}  // namespace corlette
