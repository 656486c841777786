#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/serial/port_details.h"

namespace corlette::cli {

/// What `ports` lists: the ports the dialog's port list would show now, each with what identifies it.
std::vector<platform::PortDetails> ListedPorts();

/// One line a port: its name, then what is known of it (the system's name for it, the USB ids, maker and
/// product, "usb-serial:" and the serial number as --port takes it, the by-id link), two spaces apart. Texts
/// from the device are made safe for a terminal.
std::vector<std::string> PortListingLines(const std::vector<platform::PortDetails>& ports);

/// The same as a JSON document for scripts (UTF-8, with its line end).
std::string PortListingJson(const std::vector<platform::PortDetails>& ports);

/// The prefix of a port given by the USB serial number of its adapter.
inline constexpr const char* kUsbSerialPrefix = "usb-serial:";

/// A port given as "usb-serial:SERIAL": the device path of the one present port whose adapter has that
/// serial number, or why there is none (in the chosen language). Nothing when `given` is no such port.
struct UsbSerialPort {
    std::optional<std::string> path;
    std::u16string problem;
};
std::optional<UsbSerialPort> PortByUsbSerial(const std::string& given, bool english);

}  // namespace corlette::cli
