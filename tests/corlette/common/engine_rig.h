#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "corlette/engine/corlette_engine.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/text/text.h"
#include "sim/bootloader/bootloader_device.h"
#include "tests/corlette/common/device_rig.h"
#include "tests/corlette/common/fake_dialog_controls.h"

namespace corlette::testing {

/// The engine over a fake dialog and an in-memory profile, and a simulated device whose port was chosen in
/// an earlier run: what a front end without widgets holds.
class EngineRig : protected RigParts {
protected:
    /// Starts the engine as the dialog starts, with `row` as the stored device row, the simulator's port
    /// listed besides the system's and the transfers' bounds `limits`; the device starts switched off.
    void StartEngine(const sim::bootloader::DeviceSettings& settings, int row)
    {
        device = DeviceChosenEarlier(settings, row, profile);
        engine = std::make_unique<CorletteEngine>(ui, profile, FirmwareTransfers(), limits);
        engine->AlsoListPort(device->PortPath());
        engine->Start();
        ASSERT_EQ(platform::Utf16ToUtf8(engine->View().portPath), device->PortPath());
    }

    /// See SettleTransferWaitsOn.
    void SettleTransferWaits()
    {
        CorletteEngine* running = engine.get();
        SettleTransferWaitsOn(ui, *device, [running] { return running->View().transferActive; });
    }

    std::unique_ptr<CorletteEngine> engine;  // goes before RigParts, joining its workers before the device goes
};

}  // namespace corlette::testing
