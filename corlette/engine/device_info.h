#pragma once

#include <QString>

#include <optional>

namespace corlette {

/// What a device text changes on the display; an empty optional leaves that label or field alone.
struct DeviceInfoUpdate {
    std::optional<QString> leftPanel;       ///< label 1008
    std::optional<QString> rightPanel;      ///< label 1009
    std::optional<QString> updateLine;      ///< label 1016
    std::optional<QString> deviceReply;     ///< m_deviceReply
    std::optional<QString> deviceInfoText;  ///< m_deviceInfoText
};

/// Turns a text received from a device into the display: the PIC32 procedure for device row 0 (menu reply,
/// translated into English when `english` is set), the ZEZ procedure for any other row ("BOOT " line, load
/// result).
DeviceInfoUpdate ComputeDeviceInfo(const QString& deviceText, bool pic32Row, bool english);

}  // namespace corlette
