// The device session: keeps a recognised device, polls a PIC32 device's menu about once a second, shows what
// it answers, and on the first poll hands over to the automatic load when a file is armed.
#include "corlette/engine/controller_shared.h"
#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/device_commands.h"

namespace corlette {

namespace {

using namespace std::chrono_literals;

}  // namespace

void SessionThread(CCorletteDlg& dlg)
{
    Shared(dlg).m_sessionActive = true;
    Shared(dlg).m_sessionIdle = false;
    ++Shared(dlg).m_sessionThreads;
    dlg.WriteDiagnosticLabel();

    DialogControls& ui = dlg.Ui();
    ui.Enable(kIdFirmwareToFile, true);
    ui.Enable(kIdCompareToFile, true);
    ui.Enable(kIdPortList, false);
    ui.Enable(kIdDeviceList, false);
    ui.Enable(kIdStopStart, false);
    if (!Shared(dlg).m_disconnecting) {
        ui.Enable(kIdDisconnect, true);
    }
    ui.SetText(kIdStatusLine, dlg.Say(text::kStatusConnected));
    ui.ProgressSetRange(0, 200);
    ui.ProgressSetPos(200);

    while (Shared(dlg).m_sessionActive) {
        bool markerFound = false;
        std::u16string reply;
        if (!dlg.WorkerWait(500ms)) {
            break;
        }
        // A port that has gone away ends the session at once; the timer takes it in hand (OnPortLost). A
        // ZEZ session sends nothing, so the driver is asked.
        if (Shared(dlg).m_hPort.IsOpen() && !Shared(dlg).m_hPort.CheckPresent()) {
            break;
        }
        if (dlg.DeviceRow() == kRowPic32) {
            dlg.ReadUntilQuiet();
            dlg.SendCommand(kMenuCommand);
            if (Shared(dlg).m_hPort.Lost() || !dlg.WorkerWait(500ms)) {
                break;
            }
            dlg.ReadUntilQuiet(&reply);
            if (Shared(dlg).m_hPort.Lost()) {
                break;
            }
            const size_t marker = reply.find(kMenuMarker);
            if (marker != std::u16string::npos && marker >= 1 && Shared(dlg).m_sessionActive) {
                markerFound = true;
                reply.erase(0, marker);
            } else if (Shared(dlg).m_sessionPolls > 1) {
                Shared(dlg).m_sessionActive = false;  // from the third poll on, no marker ends the session
            }
            Shared(dlg).m_deviceReply.Set(reply);
            dlg.ShowDeviceInfo(reply);
        }
        if (Shared(dlg).m_sessionPolls == 0 && !Shared(dlg).m_autoLoadPath.Get().empty() && Shared(dlg).m_sessionActive &&
            (markerFound || dlg.DeviceRow() != kRowPic32)) {
            --Shared(dlg).m_sessionThreads;
            Shared(dlg).m_sessionActive = false;
            dlg.WriteDiagnosticLabel();
            ui.Enable(kIdDisconnect, false);
            // The request goes up before the idle flag, so that no tick in between sees an idle engine
            // without it and starts a search instead of the load.
            Shared(dlg).m_loadRequest = true;
            Shared(dlg).m_sessionIdle = true;
            return;
        }
        if (Shared(dlg).m_sessionPolls < 255) {
            ++Shared(dlg).m_sessionPolls;
        }
    }
    // Also reached when the controller goes away in the middle of a poll.
    Shared(dlg).m_sessionActive = false;
    --Shared(dlg).m_sessionThreads;
    dlg.WriteDiagnosticLabel();
    ui.Enable(kIdDisconnect, false);
    Shared(dlg).m_sessionIdle = true;
}

}  // namespace corlette
