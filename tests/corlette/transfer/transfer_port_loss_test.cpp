// A load, readout or compare that the port goes away under (a USB adapter pulled out): the real controller
// against the bootloader simulator, which closes its end of the pseudo-terminal at a chosen moment and opens
// a new one behind the same link name when plugged in again.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <string>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_engine.h"
#include "corlette/engine/vocabulary.h"
#include "platform/text/text.h"
#include "sim/bootloader/bootloader_device.h"
#include "tests/corlette/common/engine_rig.h"
#include "tests/corlette/common/fake_dialog_controls.h"
#include "tests/corlette/common/test_files.h"
#include "tests/corlette/common/tick_driver.h"

namespace corlette {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;
using corlette::test::Bytes;
using sim::bootloader::DeviceSettings;
using testing::TickUntil;


// Runs a load, readout or compare of the real engine against a simulated device that drops its
// port at a point chosen per case. Each table row supplies the device, the unplug trigger and the
// expected result; the fixture brings the engine to a live session, and one test body serves all
// rows. The body follows one order: prepare flash and files, start the transfer, wait for the
// unplug, check the failure and its message box, then plug in again and check the recovery. The
// later stages rely on the state left by the earlier ones, so they can't be reordered.
struct LossCase {
    const char* name;
    TransferKind kind;
    // 0 selects the PIC32 device, anything else the ZEZ device; the same number is passed to the
    // engine at start.
    int row;
    std::map<std::string, std::string> options;  // when the simulator pulls the adapter out
    Bilingual box;
    bool copySent;
};

class TransferPortLossTest : public ::testing::TestWithParam<LossCase>, protected testing::EngineRig {
protected:
    void TearDown() override
    {
        engine.reset();  // joins the workers before the device goes
        ui.SetAfterWait({});
    }

    void Start(const LossCase& c)
    {
        DeviceSettings settings = c.row == 0 ? testing::Pic32Device(c.options) : testing::ZezDevice();
        if (c.row != 0) {
            // The ZEZ settings are built without options, so the unplug trigger is set here,
            // before StartEngine receives the settings.
            settings.options = c.options;
        }
        settings.linkPath = dir.filePath(QStringLiteral("ttyUSB-adapter")).toStdString();
        StartEngine(settings, c.row);
        device->PowerOn();
        SettleTransferWaits();
        // At least one poll must have been counted, so the transfer interrupts a session that is
        // already running.
        ASSERT_TRUE(TickUntil(*engine, [](const EngineView& v) { return v.sessionActive && v.sessionPolls >= 1; }, 30s));
    }

    QString WriteFile(const QString& name, const Bytes& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(corlette::test::WriteBytes(path, bytes));
        return path;
    }

    QTemporaryDir dir;
};

TEST_P(TransferPortLossTest, EndsAtOnceAsAFailureWithItsOwnText)
{
    const LossCase& c = GetParam();
    Start(c);
    // The image must be longer than the unplug threshold for the cut to fall inside the data: 4096
    // of 65536 bytes for the PIC32 load, 1024 of 6000 for the ZEZ load.
    const Bytes image = corlette::test::CompatibleImage(c.kind == TransferKind::Load && c.row != 0 ? 6000 : 64 * 1024);
    // Flash and file hold the same bytes, so a compare has no mismatch to end on before the port
    // goes.
    device->WithFlash([&](Bytes& flash) { flash = image; });
    const QString file = WriteFile(QStringLiteral("image.spic32"), image);
    const QString target = dir.filePath(QStringLiteral("readout.spic32"));
    // At 1024 bytes the old target differs from the 64 KiB flash image, so a readout that replaced
    // it would show in the later comparison.
    const Bytes oldTarget = corlette::test::CompatibleImage(1024);
    ASSERT_TRUE(corlette::test::WriteBytes(target, oldTarget));
    switch (c.kind) {
        case TransferKind::Load:
            // The answer is queued before the command that asks for a file, here and in the other
            // branches.
            ui.AnswerNextFileDialog(file.toStdU16String());
            engine->ArmFile();
            break;
        case TransferKind::Readout:
            ui.AnswerNextFileDialog(target.toStdU16String());
            engine->ReadOut();
            break;
        default:
            ui.AnswerNextFileDialog(file.toStdU16String());
            engine->Compare();
            break;
    }
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return device->Unplugs() >= 1; }, 60s));
    const auto pulled = Clock::now();
    // Checking the kind as well as the result keeps an outcome of another kind from ending the
    // wait.
    auto ended = [&](const EngineView& view) {
        const TransferOutcome& outcome = view.transferOutcome;
        return outcome.kind == c.kind && outcome.result != TransferResult::Running;
    };
    // The wait is longer than the 5 s limit below, so an end after 8 s, say, is reported as too
    // slow instead of as a timeout.
    ASSERT_TRUE(TickUntil(*engine, ended, 20s));
    EXPECT_LT(Clock::now() - pulled, 5s) << "the product ends the transfer within a second";

    const TransferOutcome outcome = engine->View().transferOutcome;
    EXPECT_EQ(outcome.result, TransferResult::PortLost);
    EXPECT_EQ(outcome.copyCommandSent, c.copySent);
    std::u16string expected = c.box.german;
    // Only the readout text ends with the path of the target file; the other texts are compared as
    // they stand.
    if (c.kind == TransferKind::Readout) {
        expected += target.toStdU16String();
    }
    EXPECT_EQ(outcome.detail, expected);
    // The box may appear some ticks after the outcome is set, so it gets its own wait before the
    // exact count is checked.
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return !ui.Boxes().empty(); }, 10s));
    ASSERT_EQ(ui.Boxes().size(), 1u) << "only the transfer's own box";
    EXPECT_EQ(ui.Boxes()[0].text, expected);
    EXPECT_EQ(ui.Boxes()[0].icon, MessageIcon::Hand);
    EXPECT_EQ(corlette::test::ReadBytes(target), oldTarget) << "the old file stays";

    // The engine runs on: the port is taken in hand as after any loss, and comes back with the adapter.
    ASSERT_TRUE(TickUntil(*engine, [](const EngineView& v) { return v.status == u"Port ist nicht verfügbar!"s; }, 20s));
    EXPECT_TRUE(ui.State(kIdPortList).enabled);
    EXPECT_TRUE(ui.State(kIdStopStart).enabled);
    EXPECT_FALSE(engine->View().transferActive);
    device->PlugIn();
    // The outcome was PortLost until now, so Ok can only come from a load that ran after the port
    // returned.
    if (c.kind == TransferKind::Load) {
        // The armed file is loaded into the board that answers once the port is back.
        ASSERT_TRUE(TickUntil(
            *engine,
            [](const EngineView& v) { return v.transferOutcome.result == TransferResult::Ok && v.sessionActive; },
            120s));
    } else {
        ASSERT_TRUE(TickUntil(*engine, [](const EngineView& v) { return v.sessionActive; }, 60s));
    }
    // Still the one box from the failure: neither the reconnect nor the repeated load may add
    // another.
    EXPECT_EQ(ui.Boxes().size(), 1u);
}

// The names become test name suffixes, so they must be unique and alphanumeric. Only the row
// unplugged at "prog" expects the copy command to have been sent.
INSTANTIATE_TEST_SUITE_P(
    Transfers, TransferPortLossTest,
    ::testing::Values(
        LossCase{"Pic32LoadInTheData",
                 TransferKind::Load,
                 0,
                 {{"unplug.on", "load"}, {"unplug.after_bytes", "4096"}},
                 text::kLoadPortLost,
                 false},
        LossCase{"Pic32LoadWhileCopying", TransferKind::Load, 0, {{"unplug.on", "prog"}}, text::kLoadPortLostAfterCopy,
                 true},
        LossCase{"ZezLoad",
                 TransferKind::Load,
                 1,
                 {{"unplug.on", "load"}, {"unplug.after_bytes", "1024"}},
                 text::kChunkLoadPortLost,
                 false},
        LossCase{"Readout", TransferKind::Readout, 0, {{"unplug.on", "read"}}, text::kReadoutPortLost, false},
        LossCase{"Compare",
                 TransferKind::Verify,
                 0,
                 {{"unplug.on", "verify"}, {"unplug.after_bytes", "1024"}},
                 text::kComparePortLost,
                 false}),
    [](const ::testing::TestParamInfo<LossCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corlette
