#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "corlette/engine/corlette_engine.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/text.h"
#include "sim/bootloader/bootloader_device.h"
#include "tests/corlette/common/controller_rig.h"
#include "tests/corlette/common/fake_dialog_controls.h"

namespace corlette::testing {

/// The engine over a fake dialog and an in-memory profile, and a simulated device whose port was chosen in
/// an earlier run: what a front end without widgets holds.
class EngineRig {
protected:
    /// Starts the engine as the dialog starts, with `row` as the stored device row, the simulator's port
    /// listed besides the system's and the transfers' bounds `limits`; the device starts switched off.
    void StartEngine(const sim::bootloader::DeviceSettings& settings, int row)
    {
        device = std::make_unique<sim::bootloader::BootloaderDevice>(settings);
        profile.WriteInt(u"PrevDevice", row);
        profile.WriteString(u"PrevCOM", platform::Utf8ToUtf16(device->PortPath()));
        engine = std::make_unique<CorletteEngine>(ui, profile, FirmwareTransfers(), limits);
        engine->AlsoListPort(device->PortPath());
        engine->Start();
        ASSERT_EQ(platform::Utf16ToUtf8(engine->View().portPath), device->PortPath());
    }

    /// As ControllerRig::SettleTransferWaits: each of a transfer's waits also lasts until the simulated
    /// device has taken everything it was sent and answered it.
    void SettleTransferWaits()
    {
        sim::bootloader::BootloaderDevice* simulated = device.get();
        CorletteEngine* running = engine.get();
        ui.SetAfterWait([simulated, running] {
            if (running->View().transferActive) {
                simulated->WaitUntilIdle(std::chrono::seconds(30));
            }
        });
    }

    FakeDialogControls ui;
    MemoryProfile profile;
    TransferLimits limits;
    std::unique_ptr<sim::bootloader::BootloaderDevice> device;
    std::unique_ptr<CorletteEngine> engine;  // last: goes first, joining its workers before the device goes
};

}  // namespace corlette::testing
