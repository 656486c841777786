#include <string>

#include "platform/port_enumeration.h"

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

}  // namespace platform
