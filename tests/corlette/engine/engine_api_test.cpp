// The engine as a front end without a dialog reaches it: commands in, the view and its notifications out,
// against the bootloader simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_engine.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/text/text.h"
#include "sim/bootloader/bootloader_device.h"
#include "tests/corlette/common/device_rig.h"
#include "tests/corlette/common/fake_dialog_controls.h"

namespace corlette {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::FakeDialogControls;
using testing::MemoryProfile;
using testing::Pic32Device;
using testing::ZezDevice;

// Runs an engine over fake controls and an in-memory profile against a simulated device, with the
// test itself driving the ticks. Start leaves the device switched off, so a test can watch the
// search before it calls PowerOn. TickUntil then advances the engine until its view meets a
// condition. Results are read in two ways: from the engine's current view, and from the views its
// observer has collected in order.
class EngineApiTest : public ::testing::Test {
protected:
    void Start(const sim::bootloader::DeviceSettings& settings, int row)
    {
        device = std::make_unique<sim::bootloader::BootloaderDevice>(settings);
        // The row and port are stored before the engine is built, as if chosen in an earlier run.
        profile.WriteInt(u"PrevDevice", row);
        profile.WriteString(u"PrevCOM", platform::Utf8ToUtf16(device->PortPath()));
        engine = std::make_unique<CorletteEngine>(ui, profile, FirmwareTransfers());
        // Set before the engine starts, so the notifications of the start are recorded too.
        engine->SetObserver([this](const EngineView& view) {
            std::lock_guard lock(mutex);
            seen.push_back(view);
        });
        engine->ServeOnlyPort(device->PortPath());
        engine->Start();
    }

    /// Ticks until `done` holds of the view, at most `bound`.
    bool TickUntil(const std::function<bool(const EngineView&)>& done, Clock::duration bound = 20s)
    {
        const auto end = Clock::now() + bound;
        while (Clock::now() < end) {
            // Checked before ticking: a condition that already holds costs no tick.
            if (done(engine->View())) {
                return true;
            }
            engine->RunTick();
        }
        // The last tick may run past the deadline, so what it brought about still counts.
        return done(engine->View());
    }

    static bool Identified(const EngineView& view)
    {
        return view.sessionActive && view.sessionPolls >= 1 && view.identification.answered;
    }

    // Returns a copy taken under the lock, so a test can walk through it while the observer goes
    // on adding views.
    std::vector<EngineView> Seen()
    {
        std::lock_guard lock(mutex);
        return seen;
    }

    FakeDialogControls ui;
    MemoryProfile profile;
    // The observer locks this and appends to the list below, so both are declared before the
    // engine and outlive it.
    std::mutex mutex;
    std::vector<EngineView> seen;
    std::unique_ptr<sim::bootloader::BootloaderDevice> device;
    std::unique_ptr<CorletteEngine> engine;  // last: goes first, joining its workers before the device goes
};

TEST_F(EngineApiTest, ADeviceIsFoundIdentifiedAndDisconnectedThroughCommands)
{
    Start(Pic32Device(), kRowPic32);
    ASSERT_TRUE(TickUntil([](const EngineView& view) { return view.searching; }));
    EXPECT_FALSE(engine->View().portMissing);
    device->PowerOn();
    ASSERT_TRUE(TickUntil(Identified));
    EngineView view = engine->View();
    EXPECT_EQ(view.identification.deviceRow, kRowPic32);
    EXPECT_TRUE(view.deviceReply.starts_with(u"Bootloader"));
    EXPECT_EQ(view.status, u"Gerät angeschlossen und bereit");
    EXPECT_FALSE(view.transferActive);

    // Every notification says something new, and they followed the search into the session.
    engine->RunTick();
    const std::vector<EngineView> views = Seen();
    ASSERT_FALSE(views.empty());
    // Only neighbours are compared: a view may come back later, but not twice in a row.
    EXPECT_TRUE(std::adjacent_find(views.begin(), views.end()) == views.end());
    EXPECT_TRUE(std::any_of(views.begin(), views.end(), [](const EngineView& v) { return v.searching; }));
    EXPECT_TRUE(std::any_of(views.begin(), views.end(), Identified));

    // The board answers the menu question, so it is reset; the next ticks search again.
    EXPECT_TRUE(engine->DisconnectIfAnswering());
    EXPECT_GE(device->CommandCount("reset"), 1u);
    EXPECT_FALSE(engine->View().sessionActive);
    ASSERT_TRUE(TickUntil([](const EngineView& v) { return v.searching && !v.sessionActive; }));
}

TEST_F(EngineApiTest, ABoardTakenAwayIsNotReset)
{
    Start(Pic32Device(), kRowPic32);
    device->PowerOn();
    ASSERT_TRUE(TickUntil(Identified));
    // Taken away since its last poll: the menu question goes out unanswered, and no reset follows it.
    device->PowerOff();
    // Drops the questions of earlier polls, so the menu question found below was sent by the
    // disconnect.
    device->ClearReceived();
    EXPECT_FALSE(engine->DisconnectIfAnswering());
    const std::vector<uint8_t> bytes = device->Received();
    const std::string received(bytes.begin(), bytes.end());
    EXPECT_NE(received.find("\rSmenu\r"), std::string::npos);
    EXPECT_EQ(received.find("\rSreset\r"), std::string::npos);
    // The session ends even though the board gave no answer.
    EXPECT_FALSE(engine->View().sessionActive);
}

TEST_F(EngineApiTest, LanguageStopAndStartShowInTheView)
{
    Start(ZezDevice(), 1);
    ASSERT_TRUE(TickUntil([](const EngineView& view) { return view.searching; }));
    // True selects English; the status text changes at once, without a tick.
    engine->SetLanguage(true);
    EXPECT_EQ(engine->View().status, text::kStatusSearching.english);
    // The same call toggles: here it stops the search, and further down it starts it again.
    engine->StopStart();
    EXPECT_EQ(engine->View().status, text::kStatusStopped.english);
    EXPECT_FALSE(engine->View().searching);
    engine->RunTick();
    // After a tick the stopped state must have reached the observer as well, not just the view
    // read directly.
    EXPECT_EQ(Seen().back().status, text::kStatusStopped.english);
    engine->SetLanguage(false);
    engine->StopStart();
    ASSERT_TRUE(TickUntil([](const EngineView& view) { return view.searching; }));
    EXPECT_EQ(engine->View().status, text::kStatusSearching.german);
    // German is stored as 0; the default of -1 would show that nothing had been written.
    EXPECT_EQ(profile.GetInt(u"PrevLang", -1), 0);
}

}  // namespace
}  // namespace corlette
