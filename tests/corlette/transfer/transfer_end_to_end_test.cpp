// The firmware transfer end to end: the timer, the session and the transfer threads of the real controller
// against the bootloader simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <ostream>

#include <sys/resource.h>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_engine.h"
#include "corlette/transfer/transfer_io.h"
#include "sim/bootloader/bootloader_device.h"
#include "tests/corlette/common/engine_rig.h"
#include "tests/corlette/common/fake_dialog_controls.h"
#include "tests/corlette/common/test_files.h"
#include "tests/corlette/common/tick_driver.h"

namespace corlette {
namespace {

using namespace std::chrono_literals;
using sim::bootloader::BootloaderDevice;
using sim::bootloader::DeviceKind;
using sim::bootloader::DeviceSettings;
using testing::FakeDialogControls;
using testing::MemoryProfile;
using testing::Pic32Device;
using testing::TickFor;
using testing::TickUntil;
using testing::WaitUntil;
using testing::ZezDevice;
using corlette::test::Bytes;

/// An image of `size` bytes; `withIdentity` puts the simulated device's producer and hardware values into
/// its header.
Bytes Image(size_t size, bool withIdentity = true, uint8_t salt = 0)
{
    // Byte i is i * 7 + i / 251 + salt, cut to eight bits. The multiple of 7 alone would repeat
    // after 256 bytes; the slow second term breaks that, so a block put in the wrong place shows
    // in a comparison. With salt 0, byte 0 is 0 but byte 512 is 3584 + 2 = 3586, which is 2 after
    // the mask.
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) {
        image[i] = static_cast<uint8_t>((i * 7 + i / 251 + salt) & 0xFF);
    }
    if (withIdentity) {
        // The header is 40 bytes and overwrites the start of the pattern, so the image keeps its
        // size, and two images with different salts differ only behind it. The copy is bounded by
        // `size`: an image of 0 bytes gets no header instead of a write past its end.
        const std::string header = "SPIC32 Quorvane GmbH    ALDERON6-R2     ";
        std::copy(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(std::min(header.size(), size)),
                  image.begin());
    }
    return image;
}

// Common fixture of the load, readout and verify tests. A test changes `limits` or `profile` if it
// needs to, calls Start, sets the flash, queues the answers for dialogs and boxes, and then drives
// the engine with ticks until a condition holds. The engine works on several threads, so results
// are waited for and not read straight after a call.
class TransferTest : public ::testing::Test, protected testing::EngineRig {
protected:
    void TearDown() override
    {
        // The engine has to go here and not in a destructor: `dir` belongs to this class and is
        // destroyed before the EngineRig base, so transfer threads still running then would lose
        // the folder they write to.
        engine.reset();  // joins the workers before the device goes
        // OutcomeTest installs a hook that holds raw pointers to the engine and the device. It
        // must not outlive them.
        ui.SetAfterWait({});
    }

    /// The controller as the dialog builds it, with the simulator's port chosen and the device switched on.
    void Start(const DeviceSettings& settings, int row)
    {
        // `limits` and `profile` have to be set before this call, as the tests that change them
        // do, because the engine is built here. `row` is the entry of the device list: the tests
        // use 0 with the PIC32 device and 1 or 2 with the ZEZ device.
        StartEngine(settings, row);
        device->PowerOn();
        SettleTransferWaits();
    }

    /// Starts a device session (search, recognition, first poll).
    void Connect()
    {
        // A failed ASSERT in a helper leaves the helper alone, not the test that called it: the
        // test is marked as failed and goes on with its next line. When a run shows several
        // failures, the first one is the one to look at.
        ASSERT_TRUE(TickUntil(
            *engine, [&](const EngineView&) { return engine->View().sessionActive; }, 30s));
        // For the PIC32 row an active session is not enough. The wait goes on until the device has
        // answered a menu request and one poll is counted, so a readout or compare that follows
        // meets an established session. ZEZ rows skip this and return as soon as the session is
        // active.
        if (DeviceRow() == 0) {
            ASSERT_TRUE(TickUntil(
                *engine, [&](const EngineView&) { return device->MenuReplies() >= 1 && engine->View().sessionPolls >= 1; }, 30s));
        }
    }

    int DeviceRow() { return ui.ComboSelection(kIdDeviceList); }

    QString WriteFile(const QString& name, const Bytes& bytes)
    {
        const QString path = dir.filePath(name);
        // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and so
        // do not compile in a function that returns one.
        EXPECT_TRUE(corlette::test::WriteBytes(path, bytes));
        return path;
    }

    static Bytes ReadFile(const QString& path) { return corlette::test::ReadBytes(path); }

    Bytes Flash()
    {
        Bytes flash;
        // The bytes are copied inside the callback, so the caller compares a snapshot and holds no
        // reference into the simulator while its thread may still be working.
        device->WithFlash([&flash](Bytes& f) { flash = f; });
        return flash;
    }

    void SetFlash(const Bytes& bytes)
    {
        device->WithFlash([&bytes](Bytes& f) { f = bytes; });
    }

    /// Arms `path` with "Auto-Load on" and runs the engine until the load has ended and handed back to a
    /// session.
    void ArmAndLoad(const QString& path)
    {
        // The answer is queued before the call that opens the dialog. A file dialog that finds no
        // answer queued counts as cancelled, as CancelledReadoutDialogWithdrawsTheRequest shows,
        // and then nothing would be armed.
        ui.AnswerNextFileDialog(path.toStdU16String());
        engine->ArmFile();
        // Two waits are needed. When a session is already running, "no transfer and a session
        // active" is true before the load has begun, so the second wait alone would return at
        // once. The first one holds until the load command has arrived or a box has refused it.
        // Both counts run from the start of the test, so this helper fits one load per test.
        ASSERT_TRUE(TickUntil(
            *engine, [&](const EngineView&) { return device->CommandCount("load") >= 1 || !ui.Boxes().empty(); }, 30s));
        ASSERT_TRUE(TickUntil(
            *engine, [&](const EngineView&) { return !engine->View().transferActive && engine->View().sessionActive; }, 60s));
    }

    /// Runs the engine until the transfer thread has shown `boxes` message boxes and ended.
    bool TickUntilBoxes(size_t boxes, std::chrono::milliseconds timeout = 60s)
    {
        // `boxes` is the total since the test began, not the number of new ones: a test that
        // expects a second box passes 2. Waiting for the transfer to end as well makes the outcome
        // and the files on disk final before the caller looks at them.
        return TickUntil(
            *engine, [&](const EngineView&) { return ui.Boxes().size() >= boxes && !engine->View().transferActive; }, timeout);
    }

    // A fresh folder for each test, removed with the fixture. This is what lets the readout tests
    // compare its complete listing and so notice a temporary file left behind.
    QTemporaryDir dir;
};

// ---- Load ----

TEST_F(TransferTest, AutomaticLoadOfPic32ImageLeavesTheFileInFlash)
{
    // No Connect here: the file is armed before a session exists, so this covers the way from the
    // device search straight into the load. FileArmedDuringASessionIsLoadedAtTheNextPoll covers
    // the other way.
    Start(Pic32Device(), 0);
    const Bytes image = Image(2048);
    const QString path = WriteFile(QStringLiteral("fw.spic32"), image);
    ArmAndLoad(path);

    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(Flash(), image);
    EXPECT_EQ(device->CommandCount("prog"), 1u);
    ASSERT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(ui.FileDialogs()[0].filter),
              QStringLiteral("PIC32 Software (*.spic32) |*.spic32|Alle Dateien (*.*) |*.*||"));
    EXPECT_EQ(QString::fromStdU16String(ui.State(kIdPathLine).text), path);  // wide enough for the whole path
    EXPECT_GE(engine->View().sessionPolls, 1);
    // The session after the load shows the device and does not load again.
    TickFor(*engine, 2500ms);
    // The file stays armed after a load and the same device is still connected, so a second load
    // is a real possibility. The 2.5 seconds of ticks before this line give it time to show.
    EXPECT_EQ(device->CommandCount("load"), 1u);
    EXPECT_TRUE(engine->View().sessionActive);
    // The data went out as whole blocks between "\rSload\r" and "\rSprog\r".
    const Bytes received = device->Received();
    const std::string wire(received.begin(), received.end());
    // "\rSload\r" is 7 bytes long, so the data starts at load + 7. If the command stood at offset
    // 100, the image would fill 107 to 2154 and "\rSprog\r" would have to start at 2155. A single
    // probe or poll byte in between makes the comparison below fail.
    const size_t load = wire.rfind("\rSload\r");
    const size_t prog = wire.rfind("\rSprog\r");
    ASSERT_NE(load, std::string::npos);
    ASSERT_NE(prog, std::string::npos);
    EXPECT_EQ(Bytes(received.begin() + static_cast<std::ptrdiff_t>(load + 7),
                    received.begin() + static_cast<std::ptrdiff_t>(prog)),
              image);
}

TEST_F(TransferTest, FileArmedDuringASessionIsLoadedAtTheNextPoll)
{
    Start(Pic32Device(), 0);
    Connect();
    const Bytes image = Image(8192);
    ArmAndLoad(WriteFile(QStringLiteral("fw.spic32"), image));
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(Flash(), image);
    EXPECT_TRUE(WaitUntil([&] { return ui.ProgressHigh() == 200; }, 20s));  // the session's full bar again
}

TEST_F(TransferTest, ZezFileGoesOutInChunksAndTheReportIsShown)
{
    Start(ZezDevice(), 1);
    // 1300 is no multiple of 512. A PIC32 image of such a length would be refused; a ZEZ file goes
    // out as it is, down to its last short piece, and the flash must end up equal to it. The
    // device counts 3 packets for it.
    const Bytes file = Image(1300, false);
    ArmAndLoad(WriteFile(QStringLiteral("fw.sx"), file));

    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(Flash(), file);
    EXPECT_EQ(QString::fromStdU16String(ui.FileDialogs().at(0).filter),
              QStringLiteral("ZEZ Software (*.sx) |*.sx|Alle Dateien (*.*) |*.*||"));
    EXPECT_EQ(ui.FileDialogs().at(0).defaultExtension, u"sx");
    // The report from "Load beendet" on, in the panel (the device's "*" per chunk came before it).
    EXPECT_EQ(QString::fromStdU16String(ui.State(kIdLeftPanel).text),
              QStringLiteral("Load beendet: 3 Pakete, 0 Fehler aufgetreten\r\n"));
    EXPECT_EQ(device->CommandCount("prog"), 0u);
}

/// The transfer commands the device saw, in order.
std::vector<std::string> TransferCommands(const BootloaderDevice& device)
{
    // Session commands such as "menu" are left out because their number depends on timing. What
    // remains is a sequence that can be compared exactly.
    std::vector<std::string> seen;
    for (const std::string& word : device.Commands()) {
        if (word == "load" || word == "prog" || word == "make" || word == "read" || word == "verify") {
            seen.push_back(word);
        }
    }
    return seen;
}

/// The progress bar ranges a transfer set (the search's and the session's bar of 200 left out).
std::vector<std::pair<int, int>> TransferBarRuns(FakeDialogControls& ui)
{
    // Bars are told apart by their range alone, so a transfer whose own range is 200 would vanish
    // from the result. That would be a load of 307200 bytes (307200 / 2048 + 50) or a verify of
    // 102400 bytes (200 blocks). Images for tests that use this function must avoid those sizes.
    std::vector<std::pair<int, int>> runs;  // range end, steps taken
    for (const auto& run : ui.ProgressRuns()) {
        if (run.high != 200) {
            runs.emplace_back(run.high, run.steps);
        }
    }
    return runs;
}

// One load and what it must leave behind. `box` and `commands` together choose the checks: no box
// means the image must be in the flash, and an empty command list means the old flash must be
// untouched.
struct LoadCase {
    const char* name;
    size_t imageSize;
    std::map<std::string, std::string> options;
    const char16_t* box;  // nullptr: none
    std::vector<std::string> commands;
    std::vector<std::pair<int, int>> bar;  // range end and steps of the load's bar
};

class LoadTest : public TransferTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, CopiesIntoTheChipOnlyAWholeAcknowledgedImage)
{
    const LoadCase& c = GetParam();
    Start(Pic32Device(c.options), 0);
    // The old content differs from the new image in size and, through the salt, in its bytes
    // behind the header. Neither can be mistaken for the other.
    const Bytes before = Image(1024, true, 3);
    SetFlash(before);
    const Bytes image = Image(c.imageSize);
    ArmAndLoad(WriteFile(QStringLiteral("fw.spic32"), image));

    if (c.box == nullptr) {
        EXPECT_TRUE(ui.Boxes().empty());
        EXPECT_EQ(Flash(), image);
    } else {
        ASSERT_EQ(ui.Boxes().size(), 1u);
        EXPECT_EQ(QString::fromStdU16String(ui.Boxes()[0].text), QString::fromUtf16(c.box));
        EXPECT_EQ(QString::fromStdU16String(ui.Boxes()[0].caption), QStringLiteral("Fehler"));
        EXPECT_EQ(ui.Boxes()[0].icon, MessageIcon::Hand);
    }
    // A load that has started is not held to the old flash content here. For those cases the
    // command list decides: without "prog" in it, the copy into the chip was not ordered.
    if (c.commands.empty()) {
        EXPECT_EQ(Flash(), before);  // nothing reached the device
    }
    EXPECT_EQ(TransferCommands(*device), c.commands);
    EXPECT_EQ(TransferBarRuns(ui), c.bar);
    EXPECT_GE(engine->View().sessionPolls, 1);
    EXPECT_TRUE(engine->View().FileArmed());  // still armed for the next device
}

const std::vector<std::string> kLoadOnly{"load"};
const std::vector<std::string> kLoadAndProg{"load", "prog"};

// A bar that runs to its end has as many steps as its range. 2048 bytes are 4 blocks and give 1
// step, so 1 + 13 + 37 = 51; 8192 bytes are 16 blocks and give 4, so 4 + 13 + 37 = 54. The load
// with a missing '.' stops at 14 of 51. A device that stays silent gives no bar at all, so the
// range is set after its confirmation and not before.
INSTANTIATE_TEST_SUITE_P(
    Images, LoadTest,
    ::testing::Values(
        // Refused before anything is sent.
        LoadCase{"Empty", 0, {}, text::kLoadLengthError.german, {}, {}},
        LoadCase{"ImageOf1000Bytes", 1000, {}, text::kLoadLengthError.german, {}, {}},
        // One '.' short: the chip keeps what it had; the bar stops before the copy's 37 steps.
        LoadCase{"ShortAcknowledgementCount", 2048, {{"load.drop_acks", "1"}}, text::kLoadLengthError.german,
                 kLoadOnly, {{51, 1 + 13}}},
        LoadCase{"SilentAfterLoad", 2048, {{"load.silent", "1"}}, text::kLoadNotStarted.german, kLoadOnly, {}},
        // The last '.' comes well after the line first fell quiet, within the wait for it.
        LoadCase{"LateLastAcknowledgement", 2048, {{"load.late_last_ack_ms", "400"}}, nullptr, kLoadAndProg,
                 {{51, 1 + 13 + 37}}},
        // Range L / 2048 + 50: one step per four blocks, then 13 and 37.
        LoadCase{"FullSuccess", 8192, {}, nullptr, kLoadAndProg, {{54, 4 + 13 + 37}}}),
    [](const ::testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.name); });

TEST_F(TransferTest, NothingFollowsTheCopyCommandForItsWholePause)
{
    // The device is ready again long before the program's pause ends, so an early byte would reach it.
    Start(Pic32Device({{"prog.busy_ms", "100"}}), 0);
    ArmAndLoad(WriteFile(QStringLiteral("fw.spic32"), Image(2048)));
    ASSERT_TRUE(ui.Boxes().empty());
    // The byte waited for comes from the session that takes over after the load. ArmAndLoad may
    // return before the simulator has seen it, and the check below dereferences the optional, so
    // it has to be filled first.
    ASSERT_TRUE(WaitUntil([&] { return device->FirstByteAfter("prog").has_value(); }, 20s));
    // The status line changes just before "\rSprog\r" goes out: the pause measured from there is no longer
    // than the real one.
    const auto copying = ui.FirstTextAt(kIdStatusLine, u"Kopiere von Flash auf Chip");
    ASSERT_TRUE(copying.has_value());
    EXPECT_GE(*device->FirstByteAfter("prog") - *copying, 3700ms);
}

TEST_F(TransferTest, ZezDeviceWithoutStartConfirmationGetsNoChunk)
{
    // Same rule as for the PIC32 device: without the confirmation there is no bar and no data, and
    // the flash keeps its 700 old bytes.
    DeviceSettings settings = ZezDevice();
    settings.options = {{"load.silent", "1"}};
    Start(settings, 1);
    const Bytes before = Image(700, false, 5);
    SetFlash(before);
    ArmAndLoad(WriteFile(QStringLiteral("fw.sx"), Image(1300, false)));
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(ui.Boxes()[0].text),
              QString::fromUtf16(text::kLoadNotStarted.german));
    EXPECT_EQ(TransferCommands(*device), kLoadOnly);
    EXPECT_TRUE(TransferBarRuns(ui).empty());
    EXPECT_EQ(Flash(), before);
}

// For a ZEZ file, length 0 is refused although 1300 bytes are accepted, so the whole-block rule of
// PIC32 images does not apply but emptiness is still an error. It ends with the same length text,
// and the device sees no transfer command.
TEST_F(TransferTest, EmptyZezFileIsRefusedBeforeTheLoad)
{
    Start(ZezDevice(), 1);
    ArmAndLoad(WriteFile(QStringLiteral("empty.sx"), {}));
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(ui.Boxes()[0].text),
              QString::fromUtf16(text::kLoadLengthError.german));
    EXPECT_TRUE(TransferCommands(*device).empty());
}

TEST_F(TransferTest, SilentDeviceGetsNoDataAndNoProg)
{
    Start(Pic32Device({{"load.silent", "1"}}), 0);
    // Salt 9 makes the old flash differ from the image about to be loaded, so an unchanged flash
    // cannot be confused with a successful load.
    const Bytes flash = Image(1024, true, 9);
    SetFlash(flash);
    ArmAndLoad(WriteFile(QStringLiteral("fw.spic32"), Image(2048)));
    EXPECT_EQ(device->CommandCount("prog"), 0u);
    EXPECT_EQ(Flash(), flash);
    const Bytes received = device->Received();
    const std::string wire(received.begin(), received.end());
    // Nothing but commands and probes after "\rSload\r": no block of the image.
    EXPECT_EQ(wire.find("SPIC32"), std::string::npos);
}

TEST_F(TransferTest, CancelOnTheCompatibilityQuestionDisarmsAndSendsNothing)
{
    Start(Pic32Device(), 0);
    // The box takes its result from this queue, so the answer has to be there before the load is
    // started. The file is built without the identity header, which is what raises the question.
    ui.AnswerNextBox(MessageResult::Cancel);
    ArmAndLoad(WriteFile(QStringLiteral("other.spic32"), Image(2048, false)));

    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(ui.Boxes()[0].caption), QStringLiteral("Kompatibilität"));
    EXPECT_EQ(ui.Boxes()[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(ui.Boxes()[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(device->CommandCount("load"), 0u);
    // Here the user has turned the file down, so it is disarmed. After a load that failed with an
    // error it stays armed instead, as LoadTest checks.
    EXPECT_FALSE(engine->View().FileArmed());
    EXPECT_EQ(QString::fromStdU16String(ui.State(kIdPathLine).text),
              QStringLiteral("keine Datei spezifiziert (Auto-Load aus)"));
    // The two buttons mirror the armed state: with no file armed, switching on is possible and
    // there is nothing to switch off.
    EXPECT_TRUE(ui.State(kIdAutoLoadOn).enabled);
    EXPECT_FALSE(ui.State(kIdAutoLoadOff).enabled);
}

TEST_F(TransferTest, OkOnTheCompatibilityQuestionLoadsAnyway)
{
    Start(Pic32Device(), 0);
    ui.AnswerNextBox(MessageResult::Ok);
    const Bytes image = Image(1024, false);
    ArmAndLoad(WriteFile(QStringLiteral("other.spic32"), image));
    // Exactly one box: the question itself. After the OK the load must run like that of a matching
    // file, without an error and with one copy command.
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(ui.Boxes()[0].caption), QStringLiteral("Kompatibilität"));
    EXPECT_EQ(Flash(), image);
    EXPECT_EQ(device->CommandCount("prog"), 1u);
}

TEST_F(TransferTest, ArmedFileThatVanishedGivesABoxAndTheSessionGoesOn)
{
    Start(Pic32Device(), 0);
    const QString path = WriteFile(QStringLiteral("gone.spic32"), Image(1024));
    ui.AnswerNextFileDialog(path.toStdU16String());
    engine->ArmFile();
    // The file is removed between arming and the first tick that follows, so the path has been
    // accepted but the file is gone when the transfer tries to open it. Arming therefore gives no
    // guarantee that the load can read its file.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(TickUntilBoxes(1));
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return engine->View().sessionActive; }));
    EXPECT_EQ(QString::fromStdU16String(ui.Boxes()[0].text),
              QStringLiteral("Die Datei kann nicht geöffnet werden:\n") + path);
    EXPECT_EQ(device->CommandCount("load"), 0u);
}

// ---- Readout ----

TEST_F(TransferTest, ReadoutOfAWholeFlash)
{
    Start(Pic32Device(), 0);
    // 262144 bytes are exactly 512 packets of 512 bytes. A readout counts as complete only with a
    // whole number of packets; the box below names that number.
    const Bytes flash = Image(262144);
    SetFlash(flash);
    Connect();
    const QString target = dir.filePath(QStringLiteral("readout.spic32"));
    ui.AnswerNextFileDialog(target.toStdU16String());
    engine->ReadOut();
    ASSERT_TRUE(TickUntilBoxes(1, 120s));

    const auto box = ui.Boxes()[0];
    EXPECT_EQ(QString::fromStdU16String(box.text),
              QStringLiteral("Datei empfangen: 512 Pakete à 512 Bytes\n\nSpeicherort:\n") + target);
    EXPECT_EQ(QString::fromStdU16String(box.caption), QString());  // the application's name
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_EQ(ReadFile(target), flash);
    const auto dialog = ui.FileDialogs().at(0);
    EXPECT_TRUE(dialog.save);
    EXPECT_EQ(dialog.filter, u"PIC32 Software (*.spic32) |*.spic32||");
    EXPECT_EQ(dialog.defaultExtension, u"spic32");
    EXPECT_FALSE(engine->View().readoutStarting);
    // The device session takes over again.
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return engine->View().sessionActive; }));
    EXPECT_TRUE(ui.State(kIdFirmwareToFile).enabled);
}

/// Files larger than `bytes` cannot be written by this process while it lives (a disk that is full).
class FileSizeLimit {
public:
    // The limit holds for the whole process and so also for the transfer thread, which is the one
    // that writes. It applies to each file by itself and not to the sum of all files. Old files
    // have to be written before an object of this class exists if they are larger than the limit.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // This comes before the limit is lowered. The default action of SIGXFSZ ends the process,
        // so the first write over the limit would take the test program with it.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        rlimit limit = m_previous;
        // Only the soft limit is lowered. A process without privileges can raise that again up to
        // the hard limit, but it could not undo a lowered hard limit, and the destructor would
        // fail to restore it.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Reverse order of the constructor: the limit is lifted while the signal is still ignored,
        // so no write can meet the default action in between.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // A copy would restore the previous limit and handler when it dies, in the middle of the
    // original's lifetime.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// `diskBytes` has to be smaller than `flashBytes`, or the readout finds room and succeeds.
struct DiskFullCase {
    const char* name;
    size_t flashBytes;
    rlim_t diskBytes;
};

// googletest finds this by argument-dependent lookup. Without it, a parameter is printed as the
// raw bytes of the struct, including the address in `name`, which can change from run to run.
void PrintTo(const DiskFullCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReadoutDiskFullTest : public TransferTest, public ::testing::WithParamInterface<DiskFullCase> {};

TEST_P(ReadoutDiskFullTest, KeepsTheOldFile)
{
    Start(Pic32Device(), 0);
    SetFlash(Image(GetParam().flashBytes));
    Connect();
    const QString target = WriteFile(QStringLiteral("backup.spic32"), Image(512, true, 1));
    ui.AnswerNextFileDialog(target.toStdU16String());
    {
        // The block ends the limit before the folder is examined. The wait for the box has to be
        // inside it, because the transfer thread may still be writing until then. If the ASSERT
        // leaves the test early, the destructor still restores the limit.
        FileSizeLimit disk(GetParam().diskBytes);
        engine->ReadOut();
        ASSERT_TRUE(TickUntilBoxes(1));
    }
    const auto box = ui.Boxes()[0];
    EXPECT_EQ(QString::fromStdU16String(box.text),
              QString::fromUtf16(text::kReadoutNotWritten.german) + target);
    EXPECT_EQ(QString::fromStdU16String(box.caption), QStringLiteral("Fehler"));
    EXPECT_EQ(box.icon, MessageIcon::Hand);
    // The old file must survive byte for byte although the user agreed to replace it. So the
    // target must not be opened for writing before the new content is safely complete on disk.
    EXPECT_EQ(ReadFile(target), Image(512, true, 1));
    // Neither a temporary file nor a ".partial" may be left. The stream itself was complete here;
    // it is the disk that failed, and this case promises no rescued bytes in its box.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("backup.spic32")});
    // The whole stream was taken off the line: the session that follows reads the device, not flash bytes.
    ASSERT_TRUE(TickUntil(
        *engine, [&](const EngineView&) { return engine->View().sessionActive && device->CommandCount("menu") >= 2; }, 30s));
    EXPECT_TRUE(ui.State(kIdFirmwareToFile).enabled);
}

// FullEarly runs out of room after 16384 of 65536 bytes, with most of the stream still to come.
// FullAtTheEnd has room for 36864 of 40960 bytes, so just the last 4096 fail. Both flash sizes are
// whole packets, which keeps the cases apart from an incomplete stream.
INSTANTIATE_TEST_SUITE_P(
    Readout, ReadoutDiskFullTest,
    ::testing::Values(DiskFullCase{"FullEarly", 65536, 16384},
                      // only the last bytes find no room: they must not be lost in a buffer nobody checks
                      DiskFullCase{"FullAtTheEnd", 40 * 1024, 36 * 1024}),
    [](const ::testing::TestParamInfo<DiskFullCase>& param) { return std::string(param.param.name); });

// One stream that does not give a whole firmware. The expected box text is put together as
// headline, target path, `keptLine`, ".partial" path, so `headline` has to end where the path
// begins. `keptBytes` is compared only when `diskBytes` is 0.
struct IncompleteReadoutCase {
    const char* name;
    std::map<std::string, std::string> device;  ///< the simulated bootloader's fault modes
    size_t flashBytes = 8192;
    std::uint64_t readoutLimit = 0;  ///< 0: the usual bound
    bool oldTarget = false;    ///< the user agreed to replace an existing file
    bool stalePartial = false; ///< a ".partial" of an earlier readout is in the way
    rlim_t diskBytes = 0;      ///< 0: room enough
    const char16_t* headline = u"";  ///< the box's first part; the target path follows it
    const char16_t* keptLine = u"";  ///< then this, then the ".partial" path
    size_t keptBytes = 0;            ///< the stream's bytes that reach the ".partial" file (when it is written)
};

void PrintTo(const IncompleteReadoutCase& c, std::ostream* out)
{
    *out << c.name;
}

class IncompleteReadoutTest : public TransferTest, public ::testing::WithParamInterface<IncompleteReadoutCase> {};

TEST_P(IncompleteReadoutTest, LeavesTheTargetAndKeepsTheBytesBesideIt)
{
    const IncompleteReadoutCase& c = GetParam();
    if (c.readoutLimit > 0) {
        limits.readoutLimitBytes = c.readoutLimit;
    }
    Start(Pic32Device(c.device), 0);
    const Bytes flash = Image(c.flashBytes);
    SetFlash(flash);
    Connect();
    const QString target = dir.filePath(QStringLiteral("flash.spic32"));
    const QString partial = target + QStringLiteral(".partial");
    const Bytes old = Image(512, true, 1);
    // Filled in the order in which QDir::Name sorts: the target first, then the ".partial", whose
    // name is the same with a suffix. An entry added in another place would make the list
    // comparison fail.
    QStringList expectedFiles;
    if (c.oldTarget) {
        WriteFile(QStringLiteral("flash.spic32"), old);
        expectedFiles << QStringLiteral("flash.spic32");
    }
    if (c.stalePartial) {
        WriteFile(QStringLiteral("flash.spic32.partial"), Image(2048, true, 2));
    }
    ui.AnswerNextFileDialog(target.toStdU16String());
    {
        // The limit exists only for the cases that ask for one. emplace builds it in place, which
        // it needs because FileSizeLimit cannot be copied. It ends with the block, before the
        // files are compared.
        std::optional<FileSizeLimit> disk;
        if (c.diskBytes > 0) {
            disk.emplace(c.diskBytes);
        }
        engine->ReadOut();
        ASSERT_TRUE(TickUntilBoxes(1));
    }

    ASSERT_EQ(ui.Boxes().size(), 1u);
    const auto box = ui.Boxes()[0];
    EXPECT_EQ(QString::fromStdU16String(box.text),
              QString::fromUtf16(c.headline) + target + QString::fromUtf16(c.keptLine) + partial);
    EXPECT_EQ(QString::fromStdU16String(box.caption), QStringLiteral("Fehler"));
    EXPECT_EQ(box.icon, MessageIcon::Hand);
    if (c.oldTarget) {
        // What happens to the target does not depend on how the stream failed: an old file stays
        // as it was, and where there was none, none may appear.
        EXPECT_EQ(ReadFile(target), old);
    } else {
        EXPECT_FALSE(QFile::exists(target));
    }
    if (c.diskBytes == 0) {
        const Bytes kept = ReadFile(partial);
        ASSERT_EQ(kept.size(), c.keptBytes);
        // An endless stream delivers more than the flash holds: with 1024 bytes of flash and 4096
        // kept, just the first 1024 can be compared with it, and for the rest the size check has
        // to do. In the other cases all kept bytes are compared.
        const size_t fromFlash = std::min(c.keptBytes, flash.size());
        EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(fromFlash), kept.begin()));
        expectedFiles << QStringLiteral("flash.spic32.partial");
    } else if (c.stalePartial) {
        EXPECT_EQ(ReadFile(partial), Image(2048, true, 2));  // not cut off by the failed write either
        expectedFiles << QStringLiteral("flash.spic32.partial");
    }
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expectedFiles);
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return engine->View().sessionActive; }));
    EXPECT_FALSE(engine->View().readoutStarting);
    EXPECT_TRUE(ui.State(kIdFirmwareToFile).enabled);
}

// These texts are spelled out here and not taken from the program's own constants, so a changed
// wording makes the tests fail. They begin with the blank line that separates them from the target
// path before them.
constexpr char16_t kKept[] = u"\n\nNur eine vollständige Firmware ersetzt die Datei. Die empfangenen Bytes stehen in:\n";
constexpr char16_t kNotKept[] =
    u"\n\nNur eine vollständige Firmware ersetzt die Datei. Die empfangenen Bytes konnten nicht gespeichert "
    u"werden (Datenträger voll?):\n";

// The counts in the headlines follow from the bytes received: 1000 = 1 * 512 + 488 and 5000 = 9 *
// 512 + 392. In NoRoomForTheBytes the limit of 3000 lies above the old ".partial" of 2048 bytes
// but below the 5000 received, so writing into that file directly would destroy it before the
// write fails.
INSTANTIATE_TEST_SUITE_P(
    Readout, IncompleteReadoutTest,
    ::testing::Values(
        // the device sends all it has, but that is no whole number of packets; ready only after several looks
        IncompleteReadoutCase{.name = "RestBytesNewTarget",
                              .device = {{"make.delay_ms", "450"}},
                              .flashBytes = 1000,
                              .headline = u"Fehler beim Auslesen der Datei!\n\n1 Pakete à 512 Bytes + 488 "
                                          u"Rest-Bytes empfangen\n\n\nSpeicherort:\n",
                              .keptLine = kKept,
                              .keptBytes = 1000},
        // the stream breaks off early; an old file and an old ".partial" are there
        IncompleteReadoutCase{.name = "BrokenStreamOldTarget",
                              .device = {{"read.break_after", "5000"}},
                              .oldTarget = true,
                              .stalePartial = true,
                              .headline = u"Fehler beim Auslesen der Datei!\n\n9 Pakete à 512 Bytes + 392 "
                                          u"Rest-Bytes empfangen\n\n\nSpeicherort:\n",
                              .keptLine = kKept,
                              .keptBytes = 5000},
        // a stream without end is cut at the bound
        IncompleteReadoutCase{.name = "EndlessStreamOldTarget",
                              .device = {{"read.endless", "1"}},
                              .flashBytes = 1024,
                              .readoutLimit = 4096,
                              .oldTarget = true,
                              .headline = u"Das Gerät sendet ohne Ende; das Auslesen wurde nach 4096 Bytes "
                                          u"abgebrochen.\n\nSpeicherort:\n",
                              .keptLine = kKept,
                              .keptBytes = 4096},
        // not even the ".partial" finds room; the old one is not cut off either
        IncompleteReadoutCase{.name = "NoRoomForTheBytes",
                              .device = {{"read.break_after", "5000"}},
                              .oldTarget = true,
                              .stalePartial = true,
                              .diskBytes = 3000,
                              .headline = u"Fehler beim Auslesen der Datei!\n\n9 Pakete à 512 Bytes + 392 "
                                          u"Rest-Bytes empfangen\n\n\nSpeicherort:\n",
                              .keptLine = kNotKept}),
    [](const ::testing::TestParamInfo<IncompleteReadoutCase>& param) { return std::string(param.param.name); });

/// The device's flash is empty, or it holds firmware but sends none of it.
class EmptyReadoutTest : public TransferTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EmptyReadoutTest, IsAnErrorAndLeavesTheOldFile)
{
    const bool silentStream = GetParam();
    Start(Pic32Device(silentStream ? std::map<std::string, std::string>{{"read.empty", "1"}}
                                   : std::map<std::string, std::string>{}),
          0);
    // In both variants not one byte arrives, and the program must report them the same way. That
    // the device holds 4096 bytes in one of them makes no difference to the result.
    SetFlash(silentStream ? Image(4096) : Bytes{});
    Connect();
    const QString target = WriteFile(QStringLiteral("old.spic32"), Image(512));
    ui.AnswerNextFileDialog(target.toStdU16String());  // the user agreed to replace it
    engine->ReadOut();
    ASSERT_TRUE(TickUntilBoxes(1));
    const auto box = ui.Boxes()[0];
    EXPECT_EQ(QString::fromStdU16String(box.text),
              QString::fromUtf16(text::kReadoutNothingReceived.german) + target);
    EXPECT_TRUE(QString::fromStdU16String(box.text).startsWith(QStringLiteral("Fehler beim Auslesen")));
    EXPECT_EQ(QString::fromStdU16String(box.caption), QStringLiteral("Fehler"));
    EXPECT_EQ(box.icon, MessageIcon::Hand);
    EXPECT_EQ(ReadFile(target), Image(512));
    // Nothing came, so nothing is kept beside it either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.spic32")});
    // An empty readout must not pass as a complete one, even though 0 is a multiple of the packet
    // size. The outcome says Incomplete with 0 bytes, so a caller that ignores the box can still
    // tell.
    const TransferOutcome outcome = engine->View().transferOutcome;
    EXPECT_EQ(outcome.result, TransferResult::Incomplete);
    EXPECT_EQ(outcome.bytes, 0u);
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return engine->View().sessionActive; }));
    EXPECT_FALSE(engine->View().readoutStarting);
}

// The parameter is the `silentStream` flag of the test: false gives EmptyFlash, true gives
// SilentStream.
INSTANTIATE_TEST_SUITE_P(Readout, EmptyReadoutTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "SilentStream" : "EmptyFlash");
                         });

TEST_F(TransferTest, DrippingStreamEndsAsAnErroneousReadoutWithinAMinute)
{
    // One byte every 0.3 s, each inside the read's 400 ms: without a bound on the pace this takes weeks.
    Start(Pic32Device({{"read.drip_ms", "300"}}), 0);
    const Bytes flash = Image(65536);
    SetFlash(flash);
    Connect();
    const Bytes old = Image(512, true, 1);
    const QString target = WriteFile(QStringLiteral("drip.spic32"), old);
    const QString partial = target + QStringLiteral(".partial");
    ui.AnswerNextFileDialog(target.toStdU16String());
    // The wait below allows 120 s, twice what the check after it accepts. A readout that ends too
    // late therefore fails on its measured time and not on a missing box.
    const auto started = std::chrono::steady_clock::now();
    engine->ReadOut();
    ASSERT_TRUE(TickUntilBoxes(1, 120s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);

    const auto box = ui.Boxes()[0];
    const QString text = QString::fromStdU16String(box.text);
    const TransferOutcome outcome = engine->View().transferOutcome;
    EXPECT_EQ(outcome.result, TransferResult::Incomplete);
    EXPECT_GT(outcome.bytes, 0u);
    // One byte per 0.3 s makes about 200 bytes in a minute, so 1000 leaves ample room. The exact
    // count depends on timing; that is why the headline and the kept file are checked against
    // `outcome.bytes` and not against fixed numbers.
    EXPECT_LT(outcome.bytes, 1000u);
    const QString headline =
        QString::fromStdU16String(platform::FormatText(text::kReadoutTooSlow.german,
                                                       {platform::NumberText(static_cast<long long>(outcome.bytes)),
                                                        u"10"}));
    EXPECT_EQ(text, headline + target + QString::fromUtf16(kKept) + partial);
    EXPECT_EQ(QString::fromStdU16String(box.caption), QStringLiteral("Fehler"));
    EXPECT_EQ(box.icon, MessageIcon::Hand);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(ReadFile(partial), Bytes(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(outcome.bytes)));
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return engine->View().sessionActive; }));
    EXPECT_TRUE(ui.State(kIdFirmwareToFile).enabled);
}

// Counterpart of the dripping stream: the check of the pace must not end a healthy readout. The
// flash has the same 65536 bytes as there, but this time they must arrive complete and replace the
// target.
TEST_F(TransferTest, FullSpeedStreamIsNotTakenForADrip)
{
    // A short span: a stream at the line's rate brings many times the tenth in each.
    limits.readoutRateWindow = 2s;
    DeviceSettings settings = Pic32Device();
    settings.paceOutput = true;  // at the line rate, as a real device sends
    Start(settings, 0);
    const Bytes flash = Image(65536);
    SetFlash(flash);
    Connect();
    const QString target = dir.filePath(QStringLiteral("paced.spic32"));
    ui.AnswerNextFileDialog(target.toStdU16String());
    engine->ReadOut();
    ASSERT_TRUE(TickUntilBoxes(1, 120s));
    EXPECT_EQ(engine->View().transferOutcome.result, TransferResult::Ok);
    EXPECT_EQ(ReadFile(target), flash);
}

TEST_F(TransferTest, StoppedReadoutKeepsTheOldFileAndWhatCameBesideIt)
{
    // A stream that goes on: the readout is stopped while it comes.
    limits.readoutLimitBytes = std::uint64_t{256} * 1024 * 1024;
    Start(Pic32Device({{"read.endless", "1"}}), 0);
    const Bytes flash = Image(8192);
    SetFlash(flash);
    Connect();
    const Bytes old = Image(512, true, 1);
    const QString target = WriteFile(QStringLiteral("stopped.spic32"), old);
    ui.AnswerNextFileDialog(target.toStdU16String());
    engine->ReadOut();
    // The bar moves once a hundred bytes have come.
    ASSERT_TRUE(TickUntil(
        *engine, [&](const EngineView&) { return engine->View().transferActive && ui.ProgressStepCount() >= 2; }, 60s));
    // This only asks for the stop. The transfer thread ends by itself some time later, so the
    // outcome and the files may be read only after `transferActive` has dropped.
    engine->StopTransfer();
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return !engine->View().transferActive; }, 30s));

    EXPECT_TRUE(ui.Boxes().empty());  // the user asked for it: no box
    const TransferOutcome outcome = engine->View().transferOutcome;
    EXPECT_EQ(outcome.result, TransferResult::Cancelled);
    EXPECT_GE(outcome.bytes, 100u);
    EXPECT_EQ(ReadFile(target), old);
    const Bytes kept = ReadFile(target + QStringLiteral(".partial"));
    // How much had come when the stop took effect differs from run to run. The ".partial" file is
    // therefore tied to the count in the outcome: the two must agree to the byte.
    ASSERT_EQ(kept.size(), outcome.bytes);
    const size_t fromFlash = std::min(kept.size(), flash.size());
    EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(fromFlash), kept.begin()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("stopped.spic32"), QStringLiteral("stopped.spic32.partial")}));
}

TEST_F(TransferTest, CancelledReadoutDialogWithdrawsTheRequest)
{
    Start(Pic32Device(), 0);
    Connect();
    engine->ReadOut();  // no answer queued: the save dialog is cancelled
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return !ui.FileDialogs().empty(); }));
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return engine->View().sessionActive; }));
    // The extra second of ticks is there for what must not happen: a request that was not
    // withdrawn would open the dialog again or send "make" in this time.
    TickFor(*engine, 1000ms);
    EXPECT_EQ(ui.FileDialogs().size(), 1u);  // not shown again by itself
    EXPECT_FALSE(engine->View().readoutStarting);
    EXPECT_TRUE(engine->View().sessionActive);
    EXPECT_EQ(device->CommandCount("make"), 0u);
    // The dialog was let go of: the next "Firmware -> File" asks again.
    engine->ReadOut();
    EXPECT_TRUE(TickUntil(*engine, [&](const EngineView&) { return ui.FileDialogs().size() == 2; }));
}

TEST_F(TransferTest, DeviceThatNeverGetsReadyEndsTheReadoutWithABox)
{
    // Shortens the wait for a device that does not get ready, and has to be set before Start. The
    // test then runs into the real timeout without waiting for the usual one.
    limits.makeReadyTimeout = 1500ms;
    Start(Pic32Device({{"make.never_ready", "1"}}), 0);
    Connect();
    const QString target = dir.filePath(QStringLiteral("never.spic32"));
    ui.AnswerNextFileDialog(target.toStdU16String());
    engine->ReadOut();
    ASSERT_TRUE(TickUntilBoxes(1));
    EXPECT_EQ(QString::fromStdU16String(ui.Boxes()[0].text), QString::fromUtf16(text::kMakeNotReady.german));
    EXPECT_EQ(ui.Boxes()[0].icon, MessageIcon::Hand);
    EXPECT_FALSE(QFile::exists(target));
    // Being ready comes before "read" in the sequence: a device that does not get there is not
    // asked for its data, and the target file is not created.
    EXPECT_EQ(device->CommandCount("read"), 0u);
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return engine->View().sessionActive; }));
    EXPECT_FALSE(engine->View().readoutStarting);
}

TEST_F(TransferTest, ReadoutTargetThatCannotBeCreated)
{
    Start(Pic32Device(), 0);
    Connect();
    // The parent folders do not exist, so creating the file fails. That has to be noticed before
    // "read" goes out; otherwise the device would already be sending a stream that has nowhere to
    // go.
    const QString target = dir.filePath(QStringLiteral("no/such/folder/fw.spic32"));
    ui.AnswerNextFileDialog(target.toStdU16String());
    engine->ReadOut();
    ASSERT_TRUE(TickUntilBoxes(1));
    EXPECT_EQ(QString::fromStdU16String(ui.Boxes()[0].text),
              QStringLiteral("Die Datei kann nicht angelegt werden:\n") + target);
    EXPECT_EQ(device->CommandCount("read"), 0u);
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return engine->View().sessionActive; }));
}

// ---- Verify ----

struct VerifyCase {
    const char* name;
    bool sameFlash;
    std::map<std::string, std::string> options;
    MessageIcon icon;
    const char* ending;  // what the box's text ends with
};

class VerifyTest : public TransferTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyTest, ReportsTheDevicesVerdict)
{
    const VerifyCase& c = GetParam();
    Start(Pic32Device(c.options), 0);
    const Bytes image = Image(2048);
    Bytes flash = image;
    if (!c.sameFlash) {
        // Offset 1100 is in block 1100 / 512 = 2, counted from 0, and the XOR with a value other
        // than 0 is sure to change the byte. The device answers with one sign per block, so the
        // Mismatch case expects "..?." with the '?' in third place.
        flash[1100] ^= 0x5A;  // third block differs
    }
    SetFlash(flash);
    Connect();
    const QString path = WriteFile(QStringLiteral("cmp.spic32"), image);
    ui.AnswerNextFileDialog(path.toStdU16String());
    engine->Compare();  // waits 2.5 s for the session to end, then starts the verify
    ASSERT_TRUE(TickUntilBoxes(1));
    const auto box = ui.Boxes()[0];
    EXPECT_EQ(QString::fromStdU16String(box.caption), QStringLiteral("Software-Vergleich"));
    EXPECT_EQ(box.icon, c.icon);
    const QString boxText = QString::fromStdU16String(box.text);
    // The text is checked at both ends: the path in front and the verdict of the case behind it.
    // This also shows that the box names the file that was chosen.
    EXPECT_TRUE(boxText.startsWith(QStringLiteral("Die Datei (") + path + QStringLiteral(")")))
        << qPrintable(boxText);
    EXPECT_TRUE(boxText.endsWith(QString::fromUtf8(c.ending))) << qPrintable(boxText);
    EXPECT_EQ(QString::fromStdU16String(ui.FileDialogs().at(0).filter),
              QStringLiteral("PIC32 Software (*.spic32) |*.spic32||"));
    // One step per block in a range of the block count.
    EXPECT_EQ(TransferBarRuns(ui), (std::vector<std::pair<int, int>>{{4, 4}}));
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return engine->View().sessionActive; }));
    EXPECT_TRUE(ui.State(kIdCompareToFile).enabled);
    EXPECT_TRUE(ui.State(kIdAutoLoadOn).enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, VerifyTest,
    ::testing::Values(
        VerifyCase{"Match", true, {}, MessageIcon::Information, ") und Software im Flash sind identisch."},
        VerifyCase{"Mismatch",
                   false,
                   {},
                   MessageIcon::Exclamation,
                   ") stimmt nicht mit der Software im Flash überein.\n\n\n..?.\r\n"},
        // No "Verify" after the blocks: no result, and no claim that the file matches.
        VerifyCase{"NoResult",
                   true,
                   {{"verify.no_result", "1"}},
                   MessageIcon::Hand,
                   ") wurde vom Gerät nicht zu Ende verglichen; es kam kein Ergebnis."}),
    [](const ::testing::TestParamInfo<VerifyCase>& param) { return std::string(param.param.name); });

TEST_F(TransferTest, VerifyWithoutStartConfirmationSendsNoBlockAndShowsNoBox)
{
    Start(Pic32Device({{"verify.silent", "1"}}), 0);
    Connect();
    ui.AnswerNextFileDialog((WriteFile(QStringLiteral("cmp.spic32"), Image(2048))).toStdU16String());
    engine->Compare();
    // This end shows no box, so TickUntilBoxes has nothing to wait for. The command count takes
    // its place: without it, the condition would already be true before the verify starts.
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return device->CommandCount("verify") == 1 && !engine->View().transferActive; }));
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return engine->View().sessionActive; }));
    // Some more ticks, so that a box that comes late would still be seen by the check below.
    TickFor(*engine, 500ms);
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_TRUE(TransferBarRuns(ui).empty());
    const Bytes received = device->Received();
    EXPECT_EQ(std::string(received.begin(), received.end()).find("SPIC32"), std::string::npos);
    EXPECT_TRUE(ui.State(kIdCompareToFile).enabled);
}

TEST_F(TransferTest, CompareFileWithoutWholeBlocksIsRefusedBeforeTheVerify)
{
    Start(Pic32Device(), 0);
    Connect();
    // Empty, it would "match" any flash; of 700 bytes, its last 188 would never be compared.
    const size_t sizes[] = {0, 700};
    // Two compares in one engine. The boxes add up, so round i waits for i + 1 of them and reads
    // entry i. The session has to be back at the end of a round, since the next Compare starts
    // from a running one.
    for (size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(sizes[i]);
        const QString path = WriteFile(QStringLiteral("cmp%1.spic32").arg(i), Image(sizes[i]));
        ui.AnswerNextFileDialog(path.toStdU16String());
        engine->Compare();
        ASSERT_TRUE(TickUntilBoxes(i + 1));
        const auto box = ui.Boxes()[i];
        EXPECT_EQ(QString::fromStdU16String(box.text),
                  QString::fromUtf16(text::kCompareInvalidLength.german) + path);
        EXPECT_EQ(box.icon, MessageIcon::Hand);
        ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return engine->View().sessionActive; }));
    }
    EXPECT_EQ(device->CommandCount("verify"), 0u);
    EXPECT_TRUE(ui.State(kIdCompareToFile).enabled);
}

TEST_F(TransferTest, CompareFileThatVanishedGivesABoxAndTheSessionGoesOn)
{
    Start(Pic32Device(), 0);
    Connect();
    // The path is not written at all. For the verify that is the same as a file deleted after it
    // was chosen.
    const QString path = dir.filePath(QStringLiteral("gone.spic32"));
    ui.AnswerNextFileDialog(path.toStdU16String());  // chosen, then gone before the verify opens it
    engine->Compare();
    ASSERT_TRUE(TickUntilBoxes(1));
    EXPECT_EQ(QString::fromStdU16String(ui.Boxes()[0].text),
              QStringLiteral("Die Datei kann nicht geöffnet werden:\n") + path);
    EXPECT_EQ(device->CommandCount("verify"), 0u);
    ASSERT_TRUE(TickUntil(*engine, [&](const EngineView&) { return engine->View().sessionActive; }));
}

// ---- English ----

enum class EnglishFlow { CompatibilityQuestion, LoadLengthError, ReadoutReceived, ReadoutErroneous, VerifyMatches };

// The names stand in the order of the enumerators and are picked by their number. A new flow has
// to be added in the same place in both lists, or names shift to the wrong cases or the index runs
// past the array.
std::string EnglishFlowName(const ::testing::TestParamInfo<EnglishFlow>& param)
{
    const char* const names[] = {"CompatibilityQuestion", "LoadLengthError", "ReadoutReceived", "ReadoutErroneous",
                                 "VerifyMatches"};
    return names[static_cast<int>(param.param)];
}

class EnglishBoxTest : public TransferTest, public ::testing::WithParamInterface<EnglishFlow> {};

TEST_P(EnglishBoxTest, BoxSpeaksTheDialogsLanguage)
{
    // The language is read from the profile when the engine is built, so this has to come before
    // Start. The ASSERT below stops the test if it did not take effect, before German texts make
    // each comparison fail.
    profile.WriteInt(u"PrevLang", 1);
    Start(Pic32Device(), 0);
    ASSERT_TRUE(engine->View().english);
    // Stays empty for ReadoutReceived, whose box has no caption of its own. A null QString and an
    // empty one compare equal, so that case needs no assignment.
    QString caption;
    QString expected;
    switch (GetParam()) {
    case EnglishFlow::CompatibilityQuestion:
        ui.AnswerNextBox(MessageResult::Cancel);
        ArmAndLoad(WriteFile(QStringLiteral("other.spic32"), Image(2048, false)));
        caption = QStringLiteral("Compatibility");
        expected = QStringLiteral("This file is obviously incompatible to the connected device.\nDo you still "
                                  "wish to transfer the software?");
        break;
    case EnglishFlow::LoadLengthError:
        // The image carries the identity header, so the compatibility question does not come up
        // and the length (1000 = 512 + 488) is the one thing to complain about. The check for
        // exactly one box relies on this.
        ArmAndLoad(WriteFile(QStringLiteral("fw.spic32"), Image(1000)));
        caption = QStringLiteral("Error");
        expected = QStringLiteral("The copied file has no valid length or the transfer was interrupted.");
        break;
    case EnglishFlow::ReadoutReceived: {
        SetFlash(Image(1024));
        Connect();
        const QString target = dir.filePath(QStringLiteral("readout.spic32"));
        ui.AnswerNextFileDialog(target.toStdU16String());
        engine->ReadOut();
        ASSERT_TRUE(TickUntilBoxes(1));
        expected = QStringLiteral("File received: 2 packets à 512 bytes\n\nSave Folder:\n") + target;
        break;
    }
    case EnglishFlow::ReadoutErroneous: {
        SetFlash(Image(1000));
        Connect();
        const QString target = dir.filePath(QStringLiteral("readout.spic32"));
        ui.AnswerNextFileDialog(target.toStdU16String());
        engine->ReadOut();
        ASSERT_TRUE(TickUntilBoxes(1));
        caption = QStringLiteral("Error");
        expected = QStringLiteral("File readout erroneous!\n\n1 packets à 512 bytes + 488 additional bytes "
                                  "received.\n\n\nSave Folder:\n") +
                   target +
                   QStringLiteral("\n\nOnly a complete firmware replaces the file. The bytes received are in:\n") +
                   target + QStringLiteral(".partial");
        break;
    }
    case EnglishFlow::VerifyMatches: {
        SetFlash(Image(1024));
        Connect();
        const QString path = WriteFile(QStringLiteral("cmp.spic32"), Image(1024));
        ui.AnswerNextFileDialog(path.toStdU16String());
        engine->Compare();
        ASSERT_TRUE(TickUntilBoxes(1));
        caption = QStringLiteral("Software Comparison");
        expected = QStringLiteral("The selected file (") + path +
                   QStringLiteral(") matches the software in the flash memory.");
        break;
    }
    }
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(ui.Boxes()[0].caption), caption);
    EXPECT_EQ(QString::fromStdU16String(ui.Boxes()[0].text), expected);
}

INSTANTIATE_TEST_SUITE_P(Flows, EnglishBoxTest,
                         ::testing::Values(EnglishFlow::CompatibilityQuestion, EnglishFlow::LoadLengthError,
                                           EnglishFlow::ReadoutReceived, EnglishFlow::ReadoutErroneous,
                                           EnglishFlow::VerifyMatches),
                         EnglishFlowName);

TEST_F(TransferTest, FirmwareToFileAndCompareDoNothingForZezRows)
{
    Start(ZezDevice(), 2);
    Connect();
    const QString path = WriteFile(QStringLiteral("cmp.spic32"), Image(1024));
    // An answer is queued although no dialog may open. If one did, it would take this answer, and
    // the count of unused answers below would drop from 1 to 0.
    ui.AnswerNextFileDialog(path.toStdU16String());
    engine->ReadOut();
    engine->Compare();
    TickFor(*engine, 1000ms);
    EXPECT_FALSE(engine->View().readoutStarting);
    EXPECT_TRUE(ui.FileDialogs().empty());
    EXPECT_TRUE(engine->View().sessionActive);
    EXPECT_EQ(ui.UnusedFileAnswers(), 1u);  // no file was taken to compare with
    EXPECT_EQ(device->CommandCount("verify") + device->CommandCount("make"), 0u);
}

/// When a test stops a load with the cancel flag, as a front end does on Ctrl+C.
enum class CancelAt { Never, BeforeCopy, AfterCopy };

// The defaults describe a device without faults, no cancel and a result of Ok, so a case names
// just what differs. `bytes` and `copyCommandSent` default to 0 and false and must be given for a
// successful load. `flashBytes` has an effect on readouts alone; loads and verifies work with the
// 2048-byte image.
struct OutcomeCase {
    const char* name;
    TransferKind kind;
    std::map<std::string, std::string> options = {};  ///< the simulated bootloader's fault modes
    size_t flashBytes = 2048;                    ///< readout: what the device holds
    bool sameFlash = true;                       ///< verify: flash and file agree
    CancelAt cancel = CancelAt::Never;
    TransferResult result = TransferResult::Ok;
    std::uint64_t bytes = 0;
    bool copyCommandSent = false;
};

void PrintTo(const OutcomeCase& c, std::ostream* out)
{
    *out << c.name;
}

class OutcomeTest : public TransferTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, EveryEndLeavesItsResultBytesAndCopyFlag)
{
    const OutcomeCase& c = GetParam();
    Start(Pic32Device(c.options), 0);
    const Bytes image = Image(2048);
    // For a load the flash already holds the image that is sent, so its content proves nothing
    // here. This test judges the reported outcome; LoadTest checks the content.
    Bytes flash = c.kind == TransferKind::Readout ? Image(c.flashBytes) : image;
    if (!c.sameFlash) {
        // Offset 600 lies in the second block of 512 bytes. One changed byte is enough for the
        // verdict Different.
        flash[600] ^= 0x3C;
    }
    SetFlash(flash);
    if (c.cancel != CancelAt::Never) {
        // The cancel flag goes up at the transfer's first wait that finds it running in the wanted phase.
        CorletteEngine* running = engine.get();
        BootloaderDevice* simulated = device.get();
        const bool afterCopy = c.cancel == CancelAt::AfterCopy;
        ui.SetAfterWait([running, simulated, afterCopy] {
            // The hook also runs at waits of the search and of the session. Stopping there would
            // hit no transfer, so those are passed over.
            if (!running->View().transferActive) {
                return;
            }
            simulated->WaitUntilIdle(30s);
            // With BeforeCopy the wanted flag is false, so the first wait within the transfer
            // already matches. With AfterCopy the comparison fails until the copy command is
            // recorded as sent. The hook stays installed, so later waits can ask for the stop
            // again; a repeated request must do no harm.
            if (afterCopy == running->View().transferOutcome.copyCommandSent) {
                running->StopTransfer();
            }
        });
    }

    switch (c.kind) {
        case TransferKind::Load:
            ArmAndLoad(WriteFile(QStringLiteral("fw.spic32"), image));
            break;
        case TransferKind::Readout:
            Connect();
            ui.AnswerNextFileDialog(dir.filePath(QStringLiteral("flash.spic32")).toStdU16String());
            engine->ReadOut();
            // Each readout and verify case of the table ends with a box, including the successful
            // ones. A case that ends without one, such as a cancelled readout, would run into the
            // timeout here.
            ASSERT_TRUE(TickUntilBoxes(1));
            break;
        case TransferKind::Verify:
            Connect();
            ui.AnswerNextFileDialog(WriteFile(QStringLiteral("cmp.spic32"), image).toStdU16String());
            engine->Compare();
            ASSERT_TRUE(TickUntilBoxes(1));
            break;
        case TransferKind::None:
            // A case without a transfer kind is a mistake in the table and must not pass by
            // testing nothing.
            FAIL();
    }

    const TransferOutcome outcome = engine->View().transferOutcome;
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.bytes, c.bytes);
    EXPECT_EQ(outcome.copyCommandSent, c.copyCommandSent);
    // The flag is held against what the simulator really received. It tells a front end whether
    // the chip may have been changed, so it must agree with the line in failed and cancelled loads
    // too.
    EXPECT_EQ(device->CommandCount("prog"), c.copyCommandSent ? 1u : 0u);
    // The detail is the text of the box the transfer ended with.
    if (ui.Boxes().empty()) {
        EXPECT_TRUE(outcome.detail.empty());
    } else {
        EXPECT_EQ(outcome.detail, ui.Boxes().back().text);
    }
}

// `bytes` counts what went over the line and not what was accepted: the load refused for a missing
// '.' and the verify that finds a difference both report the full 2048. A load that was not
// confirmed, or was cancelled before the copy command, reports 0, and a readout cut short reports
// the 1000 bytes it got, rest bytes included.
INSTANTIATE_TEST_SUITE_P(
    Ends, OutcomeTest,
    ::testing::Values(
        OutcomeCase{.name = "LoadOk", .kind = TransferKind::Load, .bytes = 2048, .copyCommandSent = true},
        OutcomeCase{.name = "LoadRefusedByTheDevice",
                    .kind = TransferKind::Load,
                    .options = {{"load.drop_acks", "1"}},
                    .result = TransferResult::Refused,
                    .bytes = 2048},
        OutcomeCase{.name = "LoadNotStarted",
                    .kind = TransferKind::Load,
                    .options = {{"load.silent", "1"}},
                    .result = TransferResult::NotStarted},
        OutcomeCase{.name = "LoadCancelledBeforeTheCopyCommand",
                    .kind = TransferKind::Load,
                    .cancel = CancelAt::BeforeCopy,
                    .result = TransferResult::Cancelled},
        // Past the copy command the load runs to its end: the chip holds the new firmware.
        OutcomeCase{.name = "LoadCancelledAfterTheCopyCommand",
                    .kind = TransferKind::Load,
                    .cancel = CancelAt::AfterCopy,
                    .bytes = 2048,
                    .copyCommandSent = true},
        OutcomeCase{.name = "ReadoutOk", .kind = TransferKind::Readout, .flashBytes = 8192, .bytes = 8192},
        OutcomeCase{.name = "ReadoutCutShort",
                    .kind = TransferKind::Readout,
                    .flashBytes = 1000,
                    .result = TransferResult::Incomplete,
                    .bytes = 1000},
        OutcomeCase{.name = "ReadoutOfNothing",
                    .kind = TransferKind::Readout,
                    .options = {{"read.empty", "1"}},
                    .result = TransferResult::Incomplete},
        OutcomeCase{.name = "VerifyEqual", .kind = TransferKind::Verify, .bytes = 2048},
        OutcomeCase{.name = "VerifyDifferent",
                    .kind = TransferKind::Verify,
                    .sameFlash = false,
                    .result = TransferResult::Different,
                    .bytes = 2048}),
    [](const ::testing::TestParamInfo<OutcomeCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corlette
