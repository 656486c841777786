// The controller end to end: timer-driven detection, session, Stop/Start, Disconnect and the port list,
// against the bootloader simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/transfer/transfer_threads.h"
#include "corlette/engine/text_search.h"
#include "platform/text/text.h"
#include "sim/bootloader/bootloader_device.h"
#include "tests/corlette/engine/controller_probe.h"
#include "tests/corlette/common/fake_dialog_controls.h"
#include "tests/corlette/common/tick_driver.h"

namespace corlette {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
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

// Tests that need a session take the same steps: start with the device switched off, tick until
// the search has its port open, switch the device on, then tick until the session flag is up.
class ControllerTest : public ::testing::Test, protected testing::ControllerRig {
protected:
    void Start(const DeviceSettings& settings, int row) { StartController(settings, row); }

    // Asks for the open port besides the flag, so a search that has been announced but has no port
    // yet does not count.
    bool Searching() { return ControllerStateOf(*dlg).m_searching && ControllerStateOf(*dlg).m_hPort.IsOpen(); }
    bool InSession() { return ControllerStateOf(*dlg).m_sessionActive.load(); }

    std::u16string Label(int id) { return ui.State(id).text; }
};

TEST_F(ControllerTest, RecognisesPic32DevicePollsMenuAndDisconnects)
{
    Start(Pic32Device(), 0);
    ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
    EXPECT_EQ(Label(kIdStatusLine), u"Suche nach Gerät"s);
    EXPECT_EQ(Label(kIdLeftPanel), u"Kein aktives Gerät angeschlossen!"s);

    device->PowerOn();
    ASSERT_TRUE(TickUntil(*dlg, [&] { return InSession(); }));
    // The session flag alone does not promise that a menu reply has been shown. The texts below
    // are read only once the device has replied and the panel has changed.
    ASSERT_TRUE(TickUntil(
        *dlg, [&] { return device->MenuReplies() >= 1 && Label(kIdLeftPanel).starts_with(u"aktuelle"); }));

    EXPECT_EQ(Label(kIdStatusLine), u"Gerät angeschlossen und bereit"s);
    EXPECT_TRUE(Label(kIdRightPanel).starts_with(u"Firmware im Flash:"s));
    EXPECT_EQ(Label(kIdUpdateResultLine), u"Letztes Update erfolgreich\r\n"s);
    EXPECT_TRUE(ControllerStateOf(*dlg).m_deviceReply.Get().starts_with(u"Bootloader:\r\nHersteller:"s));
    EXPECT_TRUE(ControllerStateOf(*dlg).m_deviceInfoText.Get().starts_with(u"Interner Bootloader im Gerät:\nHersteller"s));
    EXPECT_TRUE(ui.State(kIdDisconnect).enabled);
    EXPECT_FALSE(ui.State(kIdPortList).enabled);
    EXPECT_FALSE(ui.State(kIdDeviceList).enabled);
    EXPECT_FALSE(ui.State(kIdStopStart).enabled);
    EXPECT_EQ(Label(kIdDiagnosticLine), u"b0 i1"s);

    // Two polls a little over a second apart, each the menu command.
    ASSERT_TRUE(TickUntil(*dlg, [&] { return device->CommandCount("menu") >= 2; }));
    EXPECT_TRUE(InSession());

    // The command runs to its end on this thread, so the session flag, the reset count and the
    // device's power are checked at once, without ticking or waiting.
    ControllerProbe::Run(*dlg, DialogCommand::Disconnect);
    EXPECT_FALSE(InSession());
    EXPECT_FALSE(ControllerStateOf(*dlg).m_disconnecting);
    EXPECT_GE(device->CommandCount("reset"), 1u);
    EXPECT_FALSE(device->PoweredOn());
    // The raw bytes show what the command count cannot: the reset went out with a carriage return
    // on both sides, and the search had sent its probe.
    const std::vector<uint8_t> bytes = device->Received();
    const std::string received(bytes.begin(), bytes.end());
    EXPECT_NE(received.find("\rSreset\r"), std::string::npos);
    EXPECT_NE(received.find("BoOt\r"), std::string::npos);
    // The session's worker may still be on its way out when the command returns, so this flag is
    // waited for, while those above must hold immediately.
    ASSERT_TRUE(WaitUntil([&] { return ControllerStateOf(*dlg).m_sessionIdle.load(); }));
    EXPECT_FALSE(ui.State(kIdDisconnect).enabled);

    // The next tick searches again.
    ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
}

TEST_F(ControllerTest, RecognisesZezDeviceByBootLineWithoutPolling)
{
    Start(ZezDevice(), 1);
    ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
    device->PowerOn();
    ASSERT_TRUE(TickUntil(*dlg, [&] { return InSession(); }));
    // Both sides are converted to UTF-8, so that a failure prints them as readable text.
    EXPECT_EQ(platform::Utf16ToUtf8(Label(kIdLeftPanel)),
              platform::Utf16ToUtf8(u"\rSoftware:\tQV380MUX\rVersion:\t\tV 2.13  \rDatum:\t\t03.11.25"));
    // A PIC32 session polls a little over a second apart, so 1500 ms is long enough for a wrongly
    // started poll to show up in the count below.
    TickFor(*dlg, 1500ms);
    EXPECT_TRUE(InSession());
    EXPECT_EQ(device->CommandCount("menu"), 0u);
}

TEST_F(ControllerTest, BootWithoutSpaceIsNotRecognised)
{
    DeviceSettings settings = ZezDevice();
    settings.bootWithoutSpace = true;
    Start(settings, 1);
    ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
    device->PowerOn();
    // Makes sure that the device has really answered a probe. Without this the checks below would
    // also pass for a device that had said nothing.
    ASSERT_TRUE(TickUntil(*dlg, [&] { return device->ProbeAnswers() >= 1; }));
    TickFor(*dlg, 2s);
    EXPECT_FALSE(ControllerStateOf(*dlg).m_sessionRequest);
    EXPECT_FALSE(InSession());
    EXPECT_TRUE(ControllerStateOf(*dlg).m_searching);
}

TEST_F(ControllerTest, TwoRepliesWithoutMarkerAreToleratedTheThirdEndsTheSession)
{
    DeviceSettings settings = Pic32Device();
    // The first two replies lack the marker and must be forgiven; the third must end the session.
    settings.markerlessReplies = 3;
    Start(settings, 0);
    ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
    device->PowerOn();
    // No ticks follow once the session is up. Its worker polls by itself, and without the timer no
    // new search or session can begin and disturb the count.
    ASSERT_TRUE(TickUntil(*dlg, [&] { return InSession(); }));
    // The third menu command means the second marker-less reply did not end the session.
    ASSERT_TRUE(WaitUntil([&] { return device->CommandCount("menu") >= 3; }));
    EXPECT_FALSE(Contains(ControllerStateOf(*dlg).m_deviceReply.Get(), u"Bootloader"));
    EXPECT_TRUE(Label(kIdLeftPanel).empty());
    ASSERT_TRUE(WaitUntil([&] { return ControllerStateOf(*dlg).m_sessionIdle.load(); }));
    // Exactly three: fewer would mean that an earlier reply ended the session, a fourth that the
    // third did not.
    EXPECT_EQ(device->CommandCount("menu"), 3u);
    EXPECT_FALSE(ControllerStateOf(*dlg).m_loadRequest);
}

TEST_F(ControllerTest, AutomaticLoadIsRequestedOnlyAfterAMarker)
{
    struct Variant {
        const char* name;
        std::function<void(DeviceSettings&)> change;
        bool loads;
    };
    // Clearing menuPrefix moves the marker to the very start of the reply. There it is expected to
    // count as little as a missing one, so the last two variants share their outcome.
    const Variant variants[] = {
        {"marker", [](DeviceSettings&) {}, true},
        {"no marker", [](DeviceSettings& s) { s.markerlessReplies = 1; }, false},
        {"marker at position 0", [](DeviceSettings& s) { s.menuPrefix.clear(); }, false},
    };
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.name);
        // Start replaces the device before it replaces the controller. The old controller must go
        // first, because its workers still use the old device's port.
        dlg.reset();
        DeviceSettings settings = Pic32Device();
        variant.change(settings);
        Start(settings, 0);
        // The file need not exist: the test stops ticking before the timer could take the request
        // and open it.
        ControllerStateOf(*dlg).m_autoLoadPath.Set(u"/nonexistent/armed.spic32"s);
        ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
        device->PowerOn();
        ASSERT_TRUE(TickUntil(*dlg, [&] { return InSession(); }));
        // No more ticks: the request stays visible instead of being taken by the timer.
        if (variant.loads) {
            // After a marker the session ends by itself and leaves the request for the timer, so
            // one menu command is all the device sees.
            ASSERT_TRUE(WaitUntil([&] { return ControllerStateOf(*dlg).m_loadRequest && ControllerStateOf(*dlg).m_sessionIdle; }));
            EXPECT_EQ(device->CommandCount("menu"), 1u);
            EXPECT_FALSE(ui.State(kIdDisconnect).enabled);
        } else {
            // A second menu command shows that the session went on after the first reply instead
            // of ending with a request.
            ASSERT_TRUE(WaitUntil([&] { return device->CommandCount("menu") >= 2; }));
            EXPECT_FALSE(ControllerStateOf(*dlg).m_loadRequest);
        }
    }
}

TEST_F(ControllerTest, StopClosesThePortAndStartSearchesAgain)
{
    Start(Pic32Device(), 0);
    ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
    // One command serves both directions: the first call stops, the second further down starts
    // again. The port must be closed by the time the call returns.
    ControllerProbe::Run(*dlg, DialogCommand::StopStart);
    EXPECT_TRUE(ControllerStateOf(*dlg).m_stopped);
    EXPECT_FALSE(ControllerStateOf(*dlg).m_hPort.IsOpen());
    EXPECT_TRUE(ControllerStateOf(*dlg).m_searchIdle);
    EXPECT_EQ(Label(kIdStopStart), u"Start"s);
    EXPECT_EQ(Label(kIdStatusLine), u"STOP - Port deaktiviert"s);
    EXPECT_FALSE(ui.State(kIdPortList).enabled);
    EXPECT_FALSE(ui.State(kIdAutoLoadOn).enabled);
    // The probe thread notices the stop by itself and may outlive the command for a moment, so its
    // end is waited for.
    ASSERT_TRUE(WaitUntil([&] { return ControllerStateOf(*dlg).m_probeThreads == 0 && !ControllerStateOf(*dlg).m_probeRunning; }));
    // At one tick every 50 ms this is about six ticks, and each of them would reopen the port if
    // the stop did not hold the search back.
    TickFor(*dlg, 300ms);
    EXPECT_FALSE(ControllerStateOf(*dlg).m_hPort.IsOpen());

    ControllerProbe::Run(*dlg, DialogCommand::StopStart);
    EXPECT_EQ(Label(kIdStopStart), u"Stop"s);
    EXPECT_TRUE(ui.State(kIdPortList).enabled);
    EXPECT_TRUE(ui.State(kIdAutoLoadOn).enabled);
    // Each search brings two workers, a search thread and a probe thread. If the first pair were
    // not reaped, the count below would be 4.
    ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
    // The threads of the first search were reaped when the second one started.
    EXPECT_EQ(dlg->WorkerCount(), 2u);
}

TEST_F(ControllerTest, ChoosingAnotherDeviceRowDisarmsTheFileAndSearchesAgain)
{
    Start(Pic32Device(), 0);
    ControllerStateOf(*dlg).m_autoLoadPath.Set(u"/tmp/armed.spic32"s);
    ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
    // ComboSelect is followed by the command that reports the change, as a user's choice would be;
    // the controller reacts in the command.
    ui.ComboSelect(kIdDeviceList, 2);
    ControllerProbe::Run(*dlg, DialogCommand::DeviceListSelChange);
    EXPECT_TRUE(ControllerStateOf(*dlg).m_autoLoadPath.Get().empty());
    EXPECT_FALSE(ControllerStateOf(*dlg).m_hPort.IsOpen());
    ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
    // The reopened port runs at the speed of the newly chosen row, which shows that the second
    // search did not reuse the old line settings.
    EXPECT_EQ(ControllerStateOf(*dlg).m_lineBaud.load(), 57600u);
}

TEST_F(ControllerTest, QuitIsRefusedDuringATransferAndOtherwiseResetsTheDevice)
{
    Start(Pic32Device(), 0);
    ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
    // Only the flag is set and no transfer runs, so the refusal can be tested without timing. The
    // flag must be cleared again before the second Quit below.
    ControllerStateOf(*dlg).m_transferActive = true;
    ControllerProbe::Run(*dlg, DialogCommand::Quit);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, u"Bitte warten Sie zunächst das Ende des laufenden Prozesses ab."s);
    EXPECT_TRUE(ui.Boxes()[0].caption.empty());
    EXPECT_EQ(ui.Boxes()[0].icon, MessageIcon::Information);
    EXPECT_FALSE(ui.ExitCode().has_value());

    ControllerStateOf(*dlg).m_transferActive = false;
    ControllerProbe::Run(*dlg, DialogCommand::Quit);
    // The fake records the exit code and returns, so the test continues and can still look at what
    // the device received.
    EXPECT_EQ(ui.ExitCode(), 0);
    // The probe thread still writes while Quit sends the reset one byte at a time, so probes may stand
    // between its bytes.
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<uint8_t> bytes = device->Received();
        std::string received(bytes.begin(), bytes.end());
        // Cuts out whole probes until none is left. For example "\rSreBoOt\rset\r" loses the five
        // bytes from index 4 and becomes "\rSreset\r". Each pass shortens the text, so the loop
        // ends.
        for (size_t at; (at = received.find("BoOt\r")) != std::string::npos;) {
            received.erase(at, 5);
        }
        return received.find("\rSreset\r") != std::string::npos;
    }));
}

TEST_F(ControllerTest, DroppingTheDeviceListEndsTheSearchUntilClosedUp)
{
    Start(Pic32Device(), 0);
    ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
    ControllerProbe::Run(*dlg, DialogCommand::DeviceListDropDown);
    ASSERT_TRUE(WaitUntil([&] { return ControllerStateOf(*dlg).m_searchIdle.load(); }));
    // These ticks fall while the list is still open, when the timer must not start a new search.
    TickFor(*dlg, 300ms);
    EXPECT_FALSE(ControllerStateOf(*dlg).m_searching);
    EXPECT_FALSE(ControllerStateOf(*dlg).m_sessionRequest);
    ControllerProbe::Run(*dlg, DialogCommand::DeviceListCloseUp);
    // The default -5 is no valid row, so a missing entry cannot pass for the stored row 0.
    EXPECT_EQ(profile.GetInt(u"PrevDevice"s, -5), 0);
    ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
}

TEST_F(ControllerTest, PortThatFailsToOpenGivesOneBoxAndOneRefresh)
{
    Start(Pic32Device(), 0);
    // Holds the port until the test ends, so the controller meets a busy port both when it opens
    // it and when it refreshes the list.
    platform::SerialPort blocker;
    ASSERT_EQ(blocker.Open(device->PortPath()), platform::SerialOpenError::None);
    ASSERT_TRUE(TickUntil(*dlg, [&] { return ControllerStateOf(*dlg).m_portListRefreshed.load(); }));
    // Some twenty more ticks follow the refresh. Each could raise another box if the failure were
    // tried again, so the single box below covers them all.
    TickFor(*dlg, 1s);
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Port ist nicht verfügbar!"s);
    EXPECT_EQ(boxes[0].caption, u"Fehler"s);
    EXPECT_EQ(boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(ControllerStateOf(*dlg).m_portUnavailable);
    // The refresh found the port busy, so it left the list and the choice.
    EXPECT_TRUE(ControllerStateOf(*dlg).m_portPath.Get().empty());
    EXPECT_FALSE(ControllerStateOf(*dlg).m_hPort.IsOpen());
}

TEST_F(ControllerTest, GoingAwayDuringSearchOrSessionEndsEveryWorker)
{
    for (const bool inSession : {false, true}) {
        SCOPED_TRACE(inSession ? "session" : "search");
        // Ends the first round's workers before Start gives the rig a new device.
        dlg.reset();
        Start(Pic32Device(), 0);
        ASSERT_TRUE(TickUntil(*dlg, [&] { return Searching(); }));
        if (inSession) {
            device->PowerOn();
            ASSERT_TRUE(TickUntil(*dlg, [&] { return InSession(); }));
        }
        // The destructor joins every worker; run it on a helper thread so that a hang fails instead of
        // blocking.
        auto going = std::async(std::launch::async, [&] { dlg.reset(); });
        ASSERT_EQ(going.wait_for(20s), std::future_status::ready);
        device->ClearReceived();
    }
}

TEST(ControllerPortList, ListsMoreThanTenPorts)
{
    // Keeps the terminals open for the whole test, since a path can only be listed as a port while
    // its terminal exists.
    std::vector<std::unique_ptr<sim::PseudoTerminal>> terminals;
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        terminals.push_back(std::make_unique<sim::PseudoTerminal>());
        paths.push_back(terminals.back()->SlavePath());
    }
    FakeDialogControls ui;
    MemoryProfile profile;
    // Stores the last of the twelve paths. A list cut off after ten rows would lose just this one,
    // and the choice with it.
    profile.WriteString(u"PrevCOM"s, platform::Utf8ToUtf16(paths[11]));
    CCorletteDlg dlg(ui, profile, FirmwareTransfers());
    dlg.SetExtraPortPaths(paths);
    ControllerProbe::InitDialog(dlg);
    ControllerProbe::ShowWindow(dlg, true, 0);
    // Other serial ports of the machine may be listed too; all twelve are there, and the stored one is
    // chosen.
    EXPECT_GE(ControllerStateOf(dlg).m_portRowPaths.size(), 12u);
    // Rows and paths must match one to one, because the selected row number is used below as the
    // index into m_portRowPaths.
    EXPECT_EQ(static_cast<size_t>(ui.ComboCount(kIdPortList)), ControllerStateOf(dlg).m_portRowPaths.size());
    EXPECT_EQ(platform::Utf16ToUtf8(ControllerStateOf(dlg).m_portPath.Get()), paths[11]);
    const int row = ui.ComboSelection(kIdPortList);
    ASSERT_GE(row, 0);
    EXPECT_EQ(platform::Utf16ToUtf8(ControllerStateOf(dlg).m_portRowPaths[static_cast<size_t>(row)]), paths[11]);
    EXPECT_EQ(platform::Utf16ToUtf8(ui.ComboRowText(kIdPortList, row)), paths[11].substr(5));  // "pts/N"
    EXPECT_EQ(platform::Utf16ToUtf8(profile.GetString(u"PrevCOM", {})), paths[11]);
    EXPECT_EQ(ui.Timer(), std::make_pair(kEngineTimerId, 50));
}

}  // namespace
}  // namespace corlette

namespace corlette {
namespace {

TEST(ControllerDetection, SearchStartedDuringADisconnectEndsAtOnceWithoutCounting)
{
    testing::FakeDialogControls ui;
    testing::MemoryProfile profile;
    CCorletteDlg dlg(ui, profile, FirmwareTransfers());
    // Sets by hand the flags that would stand if a search were started in the middle of a
    // disconnect, then starts both threads directly. No timer runs, so whatever changes afterwards
    // is the threads' doing.
    ControllerStateOf(dlg).m_disconnecting = true;
    ControllerStateOf(dlg).m_searchIdle = false;
    ControllerStateOf(dlg).m_probeRunning = true;
    ControllerStateOf(dlg).m_searching = true;
    dlg.StartWorker(&SearchThread);
    dlg.StartWorker(&ProbeThread, true);
    ASSERT_TRUE(testing::WaitUntil([&] { return ControllerStateOf(dlg).m_searchIdle && !ControllerStateOf(dlg).m_probeRunning; }));
    EXPECT_EQ(ControllerStateOf(dlg).m_probeThreads, 0);
    // "X" is the text the line has from the start, so finding it unchanged shows that the search
    // wrote no diagnostics before it ended.
    EXPECT_EQ(ui.State(kIdDiagnosticLine).text, u"X"s);
    EXPECT_EQ(ui.State(kIdStatusLine).text, std::u16string());
}

}  // namespace
}  // namespace corlette

namespace corlette {
namespace {

TEST(ControllerTimer, SessionCountsAsAliveFromTheTickThatStartsIt)
{
    testing::FakeDialogControls ui;
    testing::MemoryProfile profile;
    CCorletteDlg dlg(ui, profile, FirmwareTransfers());
    // A path that leads to no port is enough, since the test looks only at what the tick itself
    // does to the flags.
    ControllerStateOf(dlg).m_portPath.Set(u"/dev/pts/none"s);
    ControllerStateOf(dlg).m_portUnavailable = false;
    ControllerStateOf(dlg).m_sessionRequest = true;
    // The tick must mark the session as alive itself. If that were left to the new thread, a tick
    // arriving before the thread ran would see no session and could start a search on the same
    // port.
    ControllerProbe::Timer(dlg, kEngineTimerId);
    // Whether or not the session thread has run yet, the next tick must not start a search.
    EXPECT_FALSE(ControllerStateOf(dlg).m_sessionRequest);
    EXPECT_FALSE(ControllerStateOf(dlg).m_sessionIdle);
}

}  // namespace
}  // namespace corlette

namespace corlette {
namespace {

using namespace std::chrono_literals;

// What one tick started, seen from the flags each step consumes.
enum class Started { Load, Readout, Session, Refresh, Search };

// Gives the failure message below a readable list of what the tick started.
std::string Name(Started action)
{
    switch (action) {
    case Started::Load: return "load";
    case Started::Readout: return "readout";
    case Started::Session: return "session";
    case Started::Refresh: return "refresh";
    case Started::Search: return "search";
    }
    return "?";
}

TEST(ControllerTimer, RequestsSetTogetherAreTakenInTheirOrderOnePerTick)
{
    // The five flags are set together before a single tick; `expected` holds what that tick may
    // start.
    struct Case {
        const char* requests;
        bool load, readout, session, refresh;
        bool fileDialogOpen;
        std::vector<Started> expected;  // empty: the tick starts nothing
    };
    // The first four rows each drop the foremost request, so each request is once the first in
    // line. With "load, session" the load must win although the requests between them are missing.
    const Case cases[] = {
        {"load, readout, session, refresh", true, true, true, true, false, {Started::Load}},
        {"readout, session, refresh", false, true, true, true, false, {Started::Readout}},
        {"session, refresh", false, false, true, true, false, {Started::Session}},
        {"refresh", false, false, false, true, false, {Started::Refresh}},
        {"load, session", true, false, true, false, false, {Started::Load}},
        {"none", false, false, false, false, false, {Started::Search}},
        // The readout's dialog is up: its request still holds the session back.
        {"readout with its dialog open, session", false, true, true, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requests);
        // The port can be opened but nothing answers on it, so the outcome depends on the flags
        // alone.
        sim::PseudoTerminal pty;
        testing::FakeDialogControls ui;
        testing::MemoryProfile profile;
        ui.SkipWaits(true);
        ui.ComboSelect(kIdDeviceList, 0);
        CCorletteDlg dlg(ui, profile, FirmwareTransfers());
        ControllerStateOf(dlg).m_portPath.Set(platform::Utf8ToUtf16(pty.SlavePath()));
        ControllerStateOf(dlg).m_autoLoadPath.Set(u"/nonexistent/armed.spic32"s);
        ControllerStateOf(dlg).m_loadRequest = c.load;
        ControllerStateOf(dlg).m_readoutRequest = c.readout;
        ControllerStateOf(dlg).m_sessionRequest = c.session;
        // A port marked as unavailable is what makes the timer refresh the list, so this flag
        // serves as the refresh request.
        ControllerStateOf(dlg).m_portUnavailable = c.refresh;
        ControllerStateOf(dlg).m_fileDialogOpen = c.fileDialogOpen;

        ControllerProbe::Timer(dlg, kEngineTimerId);

        std::vector<Started> started;
        if (c.load && !ControllerStateOf(dlg).m_loadRequest) {
            started.push_back(Started::Load);
        }
        // The readout is told by the dialog it opens and not by its flag. In the last row the flag
        // is set as well, yet nothing may start.
        if (!ui.FileDialogs().empty()) {
            started.push_back(Started::Readout);
        }
        if (c.session && !ControllerStateOf(dlg).m_sessionRequest) {
            started.push_back(Started::Session);
        }
        if (ControllerStateOf(dlg).m_portListRefreshed) {
            started.push_back(Started::Refresh);
        }
        // Either flag is taken as the sign of a search that has begun.
        if (ControllerStateOf(dlg).m_searching || !ControllerStateOf(dlg).m_searchIdle) {
            started.push_back(Started::Search);
        }
        std::string names;
        for (Started action : started) {
            names += Name(action) + " ";
        }
        // Comparing the whole list also catches a tick that does too much: if load and session
        // were both taken, two entries would stand against the expected one.
        EXPECT_EQ(started, c.expected) << "started: " << names;
        // Whichever step the tick took, even none, it must leave the timer free for the next one.
        EXPECT_FALSE(ControllerStateOf(dlg).m_timerBusy);
    }
}

/// How many whole probes the bytes hold.
size_t ProbesIn(const std::vector<uint8_t>& bytes)
{
    const std::string received(bytes.begin(), bytes.end());
    size_t probes = 0;
    // Moves on by 5, the length of a probe, and counts only complete ones: "BoOt\rBoOt\rBoO" holds
    // 2.
    for (size_t at = received.find("BoOt\r"); at != std::string::npos; at = received.find("BoOt\r", at + 5)) {
        ++probes;
    }
    return probes;
}

TEST(ControllerDetection, ClosingBurstOfProbesFollowsASearchUnlessTheDeviceListIsDroppedDown)
{
    struct Case {
        const char* end;
        int row;
        bool deviceList;  // the search ends by dropping the device list down, else the COM list
        bool burst;       // 500 more probes after the end
    };
    const Case cases[] = {
        {"COM list dropped down, row 0", 0, false, true},
        {"device list dropped down, row 0", 0, true, false},
        {"COM list dropped down, row 1", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        sim::bootloader::DeviceSettings settings = c.row == 0 ? testing::Pic32Device() : testing::ZezDevice();
        settings.paceInput = false;  // takes every probe at once, so that none is still queued at the end
        sim::bootloader::BootloaderDevice device(settings);
        testing::FakeDialogControls ui;
        testing::MemoryProfile profile;
        // Row and port are stored before the controller exists, because it picks them up while it
        // is initialised and shown.
        profile.WriteInt(u"PrevDevice"s, c.row);
        profile.WriteString(u"PrevCOM"s, platform::Utf8ToUtf16(device.PortPath()));
        CCorletteDlg dlg(ui, profile, FirmwareTransfers());
        dlg.SetExtraPortPaths({device.PortPath()});
        ControllerProbe::InitDialog(dlg);
        ControllerProbe::ShowWindow(dlg, true, 0);
        // The probe thread writes no faster than the line carries the probes (115200 baud: 2304 probes a
        // second, the ZEZ rows fewer) plus a lead of 24 ms, counted from before its first write: the tick
        // that starts the search pauses just before it opens the port and starts the threads.
        using Clock = std::chrono::steady_clock;
        // Starts with the present time, so there is a usable lower limit even before the first
        // pause. It is atomic because a pause may end on another thread.
        std::atomic<Clock::rep> lastPauseEnded{Clock::now().time_since_epoch().count()};
        // Each pause overwrites the time, so the last value before the search is the one just
        // ahead of opening the port. The callback refers to a local that is destroyed before dlg,
        // so it must be taken out again before this round ends.
        ui.SetAfterWait([&] { lastPauseEnded = Clock::now().time_since_epoch().count(); });
        ASSERT_TRUE(testing::TickUntil(dlg, [&] { return ControllerStateOf(dlg).m_searching && ControllerStateOf(dlg).m_hPort.IsOpen(); }));
        // Copied right away, because later pauses would move the stored time past the start of the
        // search.
        const Clock::time_point searchStartedBefore{Clock::duration{lastPauseEnded.load()}};
        // 50 bytes are ten probes, enough to know that the probe thread is really writing before
        // the search is ended.
        ASSERT_TRUE(device.WaitFor([&] { return device.Received().size() >= 50; }, 20s));

        // Counted before the command is given, so that every probe arriving afterwards falls into
        // the difference taken below.
        const size_t probesBeforeTheEnd = ProbesIn(device.Received());
        if (c.deviceList) {
            ControllerProbe::Run(dlg, DialogCommand::DeviceListDropDown);
        } else {
            ControllerProbe::Run(dlg, DialogCommand::PortListDropDown);
        }
        const auto endedAt = std::chrono::steady_clock::now();
        // The mark may only be written once the search is over; otherwise probes could still
        // follow it and be missed in the count.
        ASSERT_TRUE(testing::WaitUntil([&] { return ControllerStateOf(dlg).m_searchIdle.load(); }));
        // Whatever the program wrote has reached the device once a mark written after it has.
        const std::string mark = "#mark#";
        ASSERT_EQ(ControllerStateOf(dlg).m_hPort.Write(reinterpret_cast<const uint8_t*>(mark.data()), mark.size()), mark.size());
        ASSERT_TRUE(device.WaitFor(
            [&] {
                const std::vector<uint8_t> bytes = device.Received();
                return std::string(bytes.begin(), bytes.end()).find(mark) != std::string::npos;
            },
            20s));

        const size_t probes = ProbesIn(device.Received()) - probesBeforeTheEnd;
        // Besides the burst, the probes the probe thread wrote until it saw the end, less those the device had
        // already taken: what a device thread held back by a busy machine had not read yet counts here, and
        // the bound grows with it. Two probes more: the one written as the end came, and a partial one.
        ui.SetAfterWait({});
        const double writingSeconds = std::chrono::duration<double>(endedAt - searchStartedBefore).count();
        // At 115200 baud a probe of 5 bytes of 10 bits each gives 2304 a second. After 0.5 s of
        // writing, (0.5 + 0.024) * 2304 + 2 allows about 1209 probes; if 1000 had arrived before
        // the end, some 209 may still follow, and with the burst 500 to 709.
        const double writable = (writingSeconds + 0.024) * 2304.0 + 2.0;
        // Held at zero or above, so that the estimate cannot push the upper limit below the 500
        // probes of the burst itself.
        const double beforeTheEnd = std::max(0.0, writable - static_cast<double>(probesBeforeTheEnd));
        if (c.burst) {
            EXPECT_GE(probes, 500u);
            EXPECT_LE(static_cast<double>(probes), 500.0 + beforeTheEnd)
                << "probes before the end: at most " << beforeTheEnd;
        } else {
            EXPECT_LE(static_cast<double>(probes), beforeTheEnd) << "probes before the end: at most " << beforeTheEnd;
        }
    }
}

TEST(ControllerDisconnect, WaitsLongerForAPic32DeviceThanForTheOthers)
{
    struct Case {
        int row;  // -1: no row selected
        std::chrono::milliseconds lastWait;
    };
    // Row 0 is the PIC32 device and the only one with the longer pause; having no row selected is
    // treated like the other devices.
    const Case cases[] = {{0, 2500ms}, {1, 1500ms}, {2, 1500ms}, {3, 1500ms}, {-1, 1500ms}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        sim::PseudoTerminal pty;
        testing::FakeDialogControls ui;
        testing::MemoryProfile profile;
        // The pauses return at once but are still recorded, so the test can check seconds of
        // waiting without spending them.
        ui.SkipWaits(true);
        ui.ComboSelect(kIdDeviceList, c.row);
        CCorletteDlg dlg(ui, profile, FirmwareTransfers());
        ASSERT_EQ(dlg.OpenPortForSession(platform::Utf8ToUtf16(pty.SlavePath())), 1);
        ControllerStateOf(dlg).m_sessionActive = true;
        // Set beforehand so that the check below shows Disconnect clearing it; left set, it would
        // make the next tick refresh the port list instead of searching.
        ControllerStateOf(dlg).m_portUnavailable = true;

        ControllerProbe::Run(dlg, DialogCommand::Disconnect);

        // The whole list is compared, so an extra or missing pause fails as well. Only the last
        // one depends on the row: 3550 ms in total for row 0, 2550 ms for the others.
        EXPECT_EQ(ui.Waits(), (std::vector<std::chrono::milliseconds>{1000ms, 50ms, c.lastWait}));
        EXPECT_FALSE(ControllerStateOf(dlg).m_sessionActive);
        EXPECT_FALSE(ControllerStateOf(dlg).m_disconnecting);
        EXPECT_FALSE(ControllerStateOf(dlg).m_portUnavailable);
        EXPECT_TRUE(ControllerStateOf(dlg).m_hPort.IsOpen()) << "the next search reopens the port";
        std::string sent;
        // The eight bytes of the reset may arrive in pieces. Reading stops once eight are there,
        // or when a read of up to 2 s brings nothing, so a missing reset fails instead of hanging.
        for (std::vector<uint8_t> bytes; sent.size() < 8 && !(bytes = pty.ReadSome(2s)).empty();) {
            sent.append(bytes.begin(), bytes.end());
        }
        EXPECT_EQ(sent, "\rSreset\r");
    }
}

}  // namespace
}  // namespace corlette

namespace corlette {
namespace {

using namespace std::string_literals;

// Hand-overs that no sequence of commands can set up: a poll counter at a chosen value, a readout request
// meeting a port that cannot be opened between two ticks, two states at once that never hold together, a
// stored path no front end reads back, and timer ids that are not the engine's.

// The controller alone, neither initialised nor shown, with no device.
class ControllerAlone : public ::testing::Test {
protected:
    /// The port the timer would use, as if chosen and opened without a failure.
    void PortChosen(const std::u16string& path)
    {
        ControllerStateOf(dlg).m_portPath.Set(path);
        // While this flag is set the timer refreshes the port list instead of using the port, so
        // naming a path is not enough.
        ControllerStateOf(dlg).m_portUnavailable = false;
    }

    // The dialog and the profile are declared before the controller, which is built on them and,
    // being last, is destroyed first.
    testing::FakeDialogControls ui;
    testing::MemoryProfile profile;
    CCorletteDlg dlg{ui, profile, FirmwareTransfers()};
};

TEST(ControllerFileChoice, AutoLoadOnMakesTheNextPollTheFirst)
{
    struct Case {
        const char* name;
        bool armedBefore;
        const char16_t* answer;  // nullptr: the dialog is cancelled
        uint8_t polls;
        size_t dialogs;
    };
    // The poll counts 7, 3 and 4 are arbitrary but not zero, so the zero found afterwards can only
    // come from the command. It is expected even when the dialog is cancelled.
    const Case cases[] = {
        {"arming", false, u"C:\\fw\\image.spic32", 7, 1},
        {"already armed: nothing asked, the next poll decides again", true, nullptr, 3, 0},
        {"cancelled dialog", false, nullptr, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeDialogControls ui;
        testing::MemoryProfile profile;
        CCorletteDlg dlg(ui, profile, FirmwareTransfers());
        if (c.armedBefore) {
            ControllerStateOf(dlg).m_autoLoadPath.Set(u"C:\\fw\\armed.spic32"s);
        }
        if (c.answer) {
            ui.AnswerNextFileDialog(c.answer);
        }
        ControllerStateOf(dlg).m_sessionPolls = c.polls;
        ControllerProbe::Run(dlg, DialogCommand::AutoLoadOn);
        EXPECT_EQ(ui.FileDialogs().size(), c.dialogs);
        EXPECT_EQ(ControllerStateOf(dlg).m_sessionPolls, 0);
    }
}

TEST_F(ControllerAlone, ReadoutPortThatCannotBeOpenedWithdrawsTheRequest)
{
    PortChosen(u"/dev/corlette-no-such-port"s);
    ControllerProbe::Run(dlg, DialogCommand::FirmwareToFile);
    ASSERT_TRUE(ControllerStateOf(dlg).m_readoutRequest);
    ui.AnswerNextFileDialog(u"/tmp/readout.spic32"s);
    // Calls the step directly that the timer would take for the pending request, so the port is
    // first tried after the file has been chosen.
    ControllerProbe::ChooseReadoutFile(dlg);
    EXPECT_FALSE(ControllerStateOf(dlg).m_readoutRequest);
    EXPECT_FALSE(ControllerStateOf(dlg).m_fileDialogOpen);
    EXPECT_FALSE(ControllerStateOf(dlg).m_transferActive);
    EXPECT_TRUE(ControllerStateOf(dlg).m_portUnavailable);  // one list refresh, then the engine waits for the user
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, u"Port ist nicht verfügbar!"s);
    // The chosen path stays stored although the readout never began; only the request is
    // withdrawn.
    EXPECT_EQ(ControllerStateOf(dlg).m_readoutPath.Get(), u"/tmp/readout.spic32"s);
}

TEST_F(ControllerAlone, CompareFileChosenWithoutSessionIsOnlyStored)
{
    ui.AnswerNextFileDialog(u"/tmp/cmp.spic32"s);
    ControllerProbe::Run(dlg, DialogCommand::CompareToFile);
    EXPECT_EQ(ControllerStateOf(dlg).m_comparePath.Get(), u"/tmp/cmp.spic32"s);
    EXPECT_FALSE(ControllerStateOf(dlg).m_transferActive);
    // No worker means that no comparison was started in the background either.
    EXPECT_EQ(dlg.WorkerCount(), 0u);
}

TEST_F(ControllerAlone, SearchAndSessionAtOnceShowTheConnectedText)
{
    // Puts other texts in place first, so the results can only come from the language change. The
    // status line then follows the session flag and the left panel the search flag, since both are
    // set.
    ui.SetText(kIdStatusLine, u"copying software to flash"s);
    ui.SetText(kIdLeftPanel, u"aktuelle Firmware: 1.0"s);
    ControllerStateOf(dlg).m_searching = true;
    ControllerStateOf(dlg).m_sessionActive = true;
    ControllerProbe::Run(dlg, DialogCommand::LanguageEnglish);
    EXPECT_EQ(ui.Text(kIdStatusLine), u"device connected and ready"s);
    EXPECT_EQ(ui.Text(kIdLeftPanel), u"No active device is connected!"s);
    ControllerProbe::Run(dlg, DialogCommand::LanguageGerman);
    EXPECT_EQ(ui.Text(kIdStatusLine), u"Gerät angeschlossen und bereit"s);
    EXPECT_EQ(ui.Text(kIdLeftPanel), u"Kein aktives Gerät angeschlossen!"s);
}

TEST_F(ControllerAlone, TimerIdsOtherThanOneChangeNothing)
{
    sim::PseudoTerminal pty;
    // The port exists and can be opened, so a timer id that was wrongly accepted would show as an
    // open port or a running search.
    PortChosen(platform::Utf8ToUtf16(pty.SlavePath()));
    ControllerProbe::Timer(dlg, 2);
    EXPECT_FALSE(ControllerStateOf(dlg).m_hPort.IsOpen());
    EXPECT_FALSE(ControllerStateOf(dlg).m_searching);
    EXPECT_FALSE(ControllerStateOf(dlg).m_timerBusy);
    EXPECT_TRUE(ControllerStateOf(dlg).m_searchIdle);
}

}  // namespace
}  // namespace corlette
