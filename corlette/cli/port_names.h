#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corlette::cli {

/// Device paths are UTF-8; the names and texts shown are UTF-16.

/// The device paths of the ports the dialog's port list would show now (free serial ports and
/// QV_EXTRA_SERIAL_PORTS), in its order.
std::vector<std::string> ListPortPaths();

/// For each serial port this user may not open: why, and what to do about it (in the chosen language).
std::vector<std::u16string> PortAccessHints(bool english);

/// Why `path` cannot be opened as a serial port, when waiting will not mend it: another program holds it,
/// this user may not open it (with whom to ask), or it is no serial line (/dev/null, a regular file). Empty
/// when it opens, or when it is missing for now (an adapter being plugged in). In the chosen language.
std::u16string PortOpenProblem(const std::string& path, bool english);

/// The device path of `given`: a device path ("/dev/ttyUSB0", "/dev/serial/by-id/usb-...") that exists, a
/// name as the port list shows it ("ttyUSB0", case-insensitive), also for a port that another program holds
/// now, or the name of a link in /dev/serial/by-id (that link).
std::optional<std::string> ResolvePort(const std::string& given);

/// The device path a station waits on for `given`, a port that is not there yet (an adapter about to be
/// plugged in): a device path, or the path a port of that name will have.
std::optional<std::string> AwaitedPort(const std::string& given);

/// The names of the serial ports that are there now, also those another program holds.
std::vector<std::u16string> PresentPortNames();

/// The name the port list shows for a device path.
std::u16string PortName(const std::string& path);

}  // namespace corlette::cli
