#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/text/text.h"
#include "tests/corlette/common/device_rig.h"

namespace corlette {

// Only the controller's own test includes this file: every other test states commands and reads what the user
// or the device sees.

/// The controller's own tests drive its timer and handlers one call at a time and read and set the state it
/// shares with its workers, to check the order of the hand-overs between ticks, which the engine's commands
/// run as a whole. Every other test goes through `CorletteEngine` or `DialogHost`.
struct ControllerProbe {
    static ControllerState& State(CCorletteDlg& dlg) { return dlg; }
    static void Timer(CCorletteDlg& dlg, int id) { dlg.OnTimer(id); }
    static bool InitDialog(CCorletteDlg& dlg) { return dlg.OnInitDialog(); }
    static void ShowWindow(CCorletteDlg& dlg, bool visible, int status) { dlg.OnShowWindow(visible, status); }
    static void Run(CCorletteDlg& dlg, DialogCommand command) { dlg.Run(command); }
    static bool RefuseEndDuringTransfer(CCorletteDlg& dlg) { return dlg.RefuseEndDuringTransfer(); }
    static bool RefuseCloseDuringTransfer(CCorletteDlg& dlg) { return dlg.RefuseCloseDuringTransfer(); }
    static void ChooseAutoLoadFile(CCorletteDlg& dlg) { dlg.ChooseAutoLoadFile(); }
    static void ChooseReadoutFile(CCorletteDlg& dlg) { dlg.ChooseReadoutFile(); }
    static void PortLost(CCorletteDlg& dlg) { dlg.OnPortLost(); }
    static bool WatchForLostPort(CCorletteDlg& dlg) { return dlg.WatchForLostPort(); }
};

/// The state `dlg` shares with its workers.
inline ControllerState& ControllerStateOf(CCorletteDlg& dlg)
{
    return ControllerProbe::State(dlg);
}

namespace testing {

/// Plays the dialog's timer: calls OnTimer(1) on the calling thread every `period` until `done` holds or
/// `timeout` has passed. Returns whether `done` held.
inline bool TickUntil(CCorletteDlg& dlg, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20),
                      std::chrono::milliseconds period = std::chrono::milliseconds(50))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return done();
        }
        ControllerProbe::Timer(dlg, kEngineTimerId);
        std::this_thread::sleep_for(period);
    }
}

/// Calls OnTimer(1) every `period` for `duration` (for checks that something does NOT happen).
inline void TickFor(CCorletteDlg& dlg, std::chrono::milliseconds duration,
                    std::chrono::milliseconds period = std::chrono::milliseconds(50))
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        ControllerProbe::Timer(dlg, kEngineTimerId);
        std::this_thread::sleep_for(period);
    }
}

/// The real controller with a fake dialog and an in-memory profile, and a simulated device whose port was
/// chosen in an earlier run.
class ControllerRig : protected RigParts {
protected:
    /// Builds the controller the way the dialog does (initialisation, first showing) with `row` as the stored
    /// device row; the device starts switched off.
    void StartController(const sim::bootloader::DeviceSettings& settings, int row)
    {
        device = DeviceChosenEarlier(settings, row, profile);
        dlg = std::make_unique<CCorletteDlg>(ui, profile, FirmwareTransfers(), limits);
        dlg->SetExtraPortPaths({device->PortPath()});
        ControllerProbe::InitDialog(*dlg);
        ControllerProbe::ShowWindow(*dlg, true, 0);
        ASSERT_EQ(platform::Utf16ToUtf8(ControllerStateOf(*dlg).m_portPath.Get()), device->PortPath());
    }

    /// See SettleTransferWaitsOn.
    void SettleTransferWaits()
    {
        CCorletteDlg* controller = dlg.get();
        SettleTransferWaitsOn(ui, *device, [controller] { return ControllerStateOf(*controller).m_transferActive.load(); });
    }

    std::unique_ptr<CCorletteDlg> dlg;  // goes before RigParts, joining its workers before the device goes
};

}  // namespace testing

}  // namespace corlette
