/*
 * Converts between device paths and the short port names people use. One direction strips a known
 * prefix and passes other text through; the other accepts COM names only and returns nothing for
 * the rest.
 */
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/serial/port_enumeration.h"

namespace platform {

std::string PortDisplayName(const std::string& path)
{
    static const std::string kWindowsDevicePrefix = "\\\\.\\";
    static const std::string kDevPrefix = "/dev/";
    if (path.rfind(kWindowsDevicePrefix, 0) == 0) {
        return path.substr(kWindowsDevicePrefix.size());
    }
    if (path.rfind(kDevPrefix, 0) == 0) {
        return path.substr(kDevPrefix.size());
    }
    return path;
}

std::optional<std::string> ComDevicePath(const std::string& given)
{
    static const std::string kWindowsDevicePrefix = "\\\\.\\";
    const std::string name = given.rfind(kWindowsDevicePrefix, 0) == 0 ? given.substr(kWindowsDevicePrefix.size())
                                                                        : given;
    // The size test below runs first, so name[3] exists and stoi gets one to three digits, too few
    // to overflow.
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    // COM1 to COM255; no leading zero, as Windows names them
    if (name.size() < 4 || name.size() > 6 || !isDigit(name[3]) || name[3] == '0' ||
        !std::all_of(name.begin() + 3, name.end(), isDigit) || std::stoi(name.substr(3)) > 255) {
        return std::nullopt;
    }
    std::string com = name.substr(0, 3);
    for (char& c : com) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (com != "COM") {
        return std::nullopt;
    }
    // "com12" becomes "\\.\COM12". The prefix is added for low numbers too, as Windows needs it
    // from COM10 upwards.
    return kWindowsDevicePrefix + com + name.substr(3);
}

}  // namespace platform
