#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct PortCandidate {
    std::string path;         ///< what SerialPort::Open takes
    std::string displayName;  ///< what a port list shows (COM3, ttyUSB0, pts/4)
    bool operator==(const PortCandidate&) const = default;
};

/// The serial devices of this machine that may be opened, in a stable order (natural order of the names),
/// followed by `extraPaths` (for example a simulator's pseudo-terminal) that exist, without duplicates.
/// Whether a candidate is free is not tested here: opening it tells.
std::vector<PortCandidate> EnumerateSerialPorts(const std::vector<std::string>& extraPaths = {});

/// Extra port paths named by the environment variable QV_EXTRA_SERIAL_PORTS (paths separated by ':', on Windows
/// by ';' as in PATH).
std::vector<std::string> ExtraSerialPortsFromEnvironment();

/// The short name a port list shows: "\\.\COM3" gives "COM3", "/dev/ttyUSB0" gives "ttyUSB0".
std::string PortDisplayName(const std::string& path);

/// The device path of a COM port written as "COM12" or "\\.\COM12" (any case): "\\.\COM12"; nothing for
/// anything else.
std::optional<std::string> ComDevicePath(const std::string& given);

/// A port the user named directly, as the system opens it, without asking the port list: on Windows a COM
/// port in either form (ComDevicePath), whether listed or not; nothing elsewhere.
std::optional<std::string> DirectPortPath(const std::string& given);

/// Whether something is at the device path `path` now, listed or not. On Windows a COM port that neither
/// list shows is asked by opening it without access (Wine maps a port so); a port another program holds is
/// there too.
bool SerialDeviceExists(const std::string& path);

/// The device path a port the user named will have once it is there (a station waits for an adapter to be
/// plugged in): "COM7" gives "\\.\COM7" on Windows, "ttyUSB3" gives "/dev/ttyUSB3" elsewhere; nothing for a
/// name no port can have.
std::optional<std::string> AwaitedPortPath(const std::string& given);

}  // namespace platform
