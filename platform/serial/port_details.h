#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/serial/port_enumeration.h"

namespace platform {

/// What the USB device behind a port says of itself. Ids are four lower-case hex digits ("0403"); the texts
/// are the device's own strings (UTF-8), empty when it has none.
struct UsbIdentity {
    std::string vendorId;
    std::string productId;
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
    bool operator==(const UsbIdentity&) const = default;
};

/// A port with what lets a person recognise it.
struct PortDetails {
    std::string path;
    std::string displayName;
    /// nothing for a port that is no USB adapter (a UART, a pseudo-terminal)
    std::optional<UsbIdentity> usb;
    std::string byIdPath;      ///< Linux: the /dev/serial/by-id/ link that leads to the port, or empty
    std::string friendlyName;  ///< Windows: the device manager's name, "USB Serial Port (COM5)", or empty
    bool operator==(const PortDetails&) const = default;
};

/// Where the system keeps those facts. On Linux the sysfs tree and the folder of by-id links (a test builds
/// both in a folder of its own); Windows asks SetupAPI and reads neither.
struct PortDetailSources {
    std::string sysfsRoot = "/sys";
    std::string serialByIdFolder = "/dev/serial/by-id";
};

/// The defaults above, or the folders QV_SYSFS_ROOT and QV_SERIAL_BY_ID_FOLDER name (for tests of the
/// programs against a tree they build).
PortDetailSources PortDetailSourcesFromEnvironment();

/// Each of `ports` with its details, in the same order; a port the system knows nothing more of keeps only
/// its path and name.
std::vector<PortDetails> DescribeSerialPorts(const std::vector<PortCandidate>& ports,
                                             const PortDetailSources& sources);

/// The vendor id, product id and serial number in a Windows device instance id:
/// "USB\VID_0403&PID_6001\A600XYZ" (a serial number has no '&'; "5&2a8b&0&1" is one Windows made up),
/// "FTDIBUS\VID_0403+PID_6001+A600XYZA\0000" (the serial number followed by the channel letter). Nothing when
/// the id names no vendor and product.
std::optional<UsbIdentity> UsbIdentityFromInstanceId(const std::string& instanceId);

/// The ports among `ports` whose USB serial number is `serialNumber` (ASCII letter case ignored), in order:
/// none, one, or several adapters that share a serial number.
std::vector<PortDetails> PortsWithUsbSerial(const std::vector<PortDetails>& ports,
                                            const std::string& serialNumber);

}  // namespace platform
