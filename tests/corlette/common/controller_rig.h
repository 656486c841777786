#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "corlette/engine/corlette_dlg.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/text.h"
#include "sim/bootloader/bootloader_device.h"
#include "tests/corlette/common/fake_dialog_controls.h"

namespace corlette::testing {

/// A PIC32 device (row 0) with the given fault options.
inline sim::bootloader::DeviceSettings Pic32Device(std::map<std::string, std::string> options = {})
{
    sim::bootloader::DeviceSettings settings;
    settings.options = std::move(options);
    return settings;
}

/// A ZEZ device (rows 1 to 3) at its line rate.
inline sim::bootloader::DeviceSettings ZezDevice()
{
    sim::bootloader::DeviceSettings settings;
    settings.kind = sim::bootloader::DeviceKind::Zez;
    settings.baudRate = 57600;
    return settings;
}

/// The real controller with a fake dialog and an in-memory profile, and a simulated device whose port was
/// chosen in an earlier run.
class ControllerRig {
protected:
    /// Builds the controller the way the dialog does (initialisation, first showing) with `row` as the stored
    /// device row; the device starts switched off.
    void StartController(const sim::bootloader::DeviceSettings& settings, int row)
    {
        device = std::make_unique<sim::bootloader::BootloaderDevice>(settings);
        profile.WriteInt(u"PrevDevice", row);
        profile.WriteString(u"PrevCOM", platform::Utf8ToUtf16(device->PortPath()));
        dlg = std::make_unique<CCorletteDlg>(ui, profile, FirmwareTransfers(), limits);
        dlg->SetExtraPortPaths({device->PortPath()});
        dlg->OnInitDialog();
        dlg->OnShowWindow(true, 0);
        ASSERT_EQ(platform::Utf16ToUtf8(dlg->m_portPath.Get()), device->PortPath());
    }

    /// A transfer waits a fixed time for the device's answers ("Load gestartet", a ZEZ device's report, the
    /// verify verdict) that a real device gives long before; a simulated one on a busy machine may not have
    /// had its turn yet. From here each of the transfer's waits therefore also lasts until the device has
    /// taken everything it was sent and answered it.
    void SettleTransferWaits()
    {
        CCorletteDlg* controller = dlg.get();
        sim::bootloader::BootloaderDevice* simulated = device.get();
        ui.SetAfterWait([controller, simulated] {
            if (controller->m_transferActive) {
                simulated->WaitUntilIdle(std::chrono::seconds(30));
            }
        });
    }

    FakeDialogControls ui;
    MemoryProfile profile;
    /// The transfers' bounds the controller is made with; a test shortens one before it starts the controller.
    TransferLimits limits;
    std::unique_ptr<sim::bootloader::BootloaderDevice> device;
    std::unique_ptr<CCorletteDlg> dlg;  // last: goes first, joining its workers before the device goes
};

}  // namespace corlette::testing
