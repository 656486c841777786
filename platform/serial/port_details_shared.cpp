/*
 * Parses USB identities out of Windows instance ids, picks ports by serial number and reads the
 * source folders from the environment. The parsing is plain text work with no device access, so it
 * gives the same result on any system.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/serial/port_details.h"

namespace platform {

namespace {

std::string Upper(std::string text)
{
    // The lambda takes unsigned char because toupper is undefined for a negative char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// The four hex digits after `key` ("VID_") in `part`, in lower case; empty when there are none.
std::string HexIdAfter(const std::string& part, const std::string& key)
{
    const std::size_t at = part.find(key);
    // Four characters must follow the key, so "VID_040" gives nothing.
    if (at == std::string::npos || part.size() < at + key.size() + 4) {
        return {};
    }
    const std::string digits = part.substr(at + key.size(), 4);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        return {};
    }
    return Lower(digits);
}

// Keeps empty fields: "a++b" split at '+' gives three parts, and a text without the separator
// gives itself as the only part.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

}  // namespace

PortDetailSources PortDetailSourcesFromEnvironment()
{
    PortDetailSources sources;
    // A variable set to an empty text counts as unset and leaves the default.
    if (const char* sysfs = std::getenv("QV_SYSFS_ROOT"); sysfs != nullptr && *sysfs != '\0') {
        sources.sysfsRoot = sysfs;
    }
    if (const char* byId = std::getenv("QV_SERIAL_BY_ID_FOLDER"); byId != nullptr && *byId != '\0') {
        sources.serialByIdFolder = byId;
    }
    return sources;
}

std::optional<UsbIdentity> UsbIdentityFromInstanceId(const std::string& instanceId)
{
    const std::vector<std::string> parts = Split(instanceId, '\\');
    if (parts.size() < 2) {
        return std::nullopt;
    }
    // Upper case serves the matching only; the serial number is cut from the untouched `parts`, so
    // it keeps its letter case.
    const std::string bus = Upper(parts[0]);
    const std::string ids = Upper(parts[1]);
    UsbIdentity usb;
    usb.vendorId = HexIdAfter(ids, "VID_");
    usb.productId = HexIdAfter(ids, "PID_");
    if (usb.vendorId.empty() || usb.productId.empty()) {
        return std::nullopt;
    }
    if (bus == "FTDIBUS") {
        // VID_0403+PID_6001+A600XYZA: the serial number, then the letter of the chip's channel
        const std::vector<std::string> fields = Split(parts[1], '+');
        // "A600XYZA" becomes "A600XYZ"; a field of one character would leave nothing once the
        // channel letter is cut.
        if (fields.size() == 3 && fields[2].size() > 1) {
            usb.serialNumber = fields[2].substr(0, fields[2].size() - 1);
        }
    } else if (parts.size() == 3 && ids.find("&MI_") == std::string::npos && !parts[2].empty() &&
               parts[2].find('&') == std::string::npos) {
        usb.serialNumber = parts[2];  // an interface of a composite device carries its parent's instead
    }
    // The serial number may still be empty here; the ids alone make a valid identity.
    return usb;
}

std::vector<PortDetails> PortsWithUsbSerial(const std::vector<PortDetails>& ports,
                                            const std::string& serialNumber)
{
    std::vector<PortDetails> found;
    // A USB port without a serial number holds an empty text, so an empty request would match each
    // of those.
    if (serialNumber.empty()) {
        return found;
    }
    for (const PortDetails& port : ports) {
        if (port.usb && Upper(port.usb->serialNumber) == Upper(serialNumber)) {
            found.push_back(port);
        }
    }
    return found;
}

}  // namespace platform
