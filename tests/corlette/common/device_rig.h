#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "corlette/engine/transfer_limits.h"
#include "platform/text/text.h"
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

/// A simulated device with `settings`, its port stored in `profile` as chosen in an earlier run, with
/// `row` as the stored device row.
inline std::unique_ptr<sim::bootloader::BootloaderDevice> DeviceChosenEarlier(
    const sim::bootloader::DeviceSettings& settings, int row, MemoryProfile& profile)
{
    auto device = std::make_unique<sim::bootloader::BootloaderDevice>(settings);
    profile.WriteInt(u"PrevDevice", row);
    profile.WriteString(u"PrevCOM", platform::Utf8ToUtf16(device->PortPath()));
    return device;
}

/// A transfer waits a fixed time for the device's answers ("Load gestartet", a ZEZ device's report, the
/// verify verdict) that a real device gives long before; a simulated one on a busy machine may not have had
/// its turn yet. From here each of `ui`'s waits therefore also lasts, while `transferActive` holds, until
/// `device` has taken everything it was sent and answered it.
inline void SettleTransferWaitsOn(FakeDialogControls& ui, sim::bootloader::BootloaderDevice& device,
                                  std::function<bool()> transferActive)
{
    ui.SetAfterWait([&device, transferActive = std::move(transferActive)] {
        if (transferActive()) {
            device.WaitUntilIdle(std::chrono::seconds(30));
        }
    });
}

/// What both rigs hold besides the controller or engine: the fake dialog, an in-memory profile, the
/// transfers' bounds (a test shortens one before it starts) and the simulated device. A rig's controller or
/// engine is its own member, so it goes before these, joining its workers before the device goes.
struct RigParts {
    FakeDialogControls ui;
    MemoryProfile profile;
    TransferLimits limits;
    std::unique_ptr<sim::bootloader::BootloaderDevice> device;
};

}  // namespace corlette::testing
