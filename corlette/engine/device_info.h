#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corlette/engine/device_identification.h"

namespace corlette {

/// What a device text changes on the display; an empty optional leaves that label or field alone.
struct DeviceInfoUpdate {
    std::optional<std::u16string> leftPanel;       ///< label 1008
    std::optional<std::u16string> rightPanel;      ///< label 1009
    std::optional<std::u16string> updateLine;      ///< label 1016
    std::optional<std::u16string> deviceReply;     ///< m_deviceReply
    std::optional<std::u16string> deviceInfoText;  ///< m_deviceInfoText
    /// The device as the display shows it afterwards; set whenever the panels change. `deviceRow` is left
    /// for the caller, which knows the row.
    std::optional<DeviceIdentification> identification;
};

/// Turns a text received from a device into the display: the PIC32 procedure for device row 0 (menu reply,
/// translated into English when `english` is set), the ZEZ procedure for any other row ("BOOT " line, load
/// result).
DeviceInfoUpdate ComputeDeviceInfo(std::u16string_view deviceText, bool pic32Row, bool english);

}  // namespace corlette
