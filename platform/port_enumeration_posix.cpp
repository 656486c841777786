// Linux enumeration of serial devices from sysfs: a tty with a device behind it is a real port, except the
// legacy ttyS ports that the 8250 driver registers whether or not a UART exists; those count only when the
// driver reports a port type.
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/port_enumeration.h"
#include "platform/posix_io.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

bool LegacyPortHasUart(const std::string& devicePath)
{
    posix::UniqueFd fd(::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        // Busy or not permitted: it exists, and opening it later tells the user more.
        return errno == EBUSY || errno == EACCES || errno == EPERM;
    }
    serial_struct info{};
    if (::ioctl(fd.Get(), TIOCGSERIAL, &info) != 0) {
        return true;
    }
    return info.type != PORT_UNKNOWN;
}

// "ttyUSB10" sorts after "ttyUSB9": compare the name part, then the trailing number.
bool NaturalLess(const std::string& a, const std::string& b)
{
    auto split = [](const std::string& s) {
        size_t digits = s.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) {
            --digits;
        }
        const std::string number = s.substr(digits);
        return std::make_pair(s.substr(0, digits),
                              number.empty() ? -1L : std::strtol(number.c_str(), nullptr, 10));
    };
    return split(a) < split(b);
}

bool IsCharacterDevice(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace

std::vector<PortCandidate> EnumerateSerialPorts(const std::vector<std::string>& extraPaths)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/class/tty", ec)) {
        const std::string name = entry.path().filename().string();
        if (!fs::exists(entry.path() / "device", ec)) {
            continue;  // virtual terminals, ptys and the like have no device behind them
        }
        const std::string devicePath = "/dev/" + name;
        if (!IsCharacterDevice(devicePath)) {
            continue;
        }
        if (name.rfind("ttyS", 0) == 0 && !LegacyPortHasUart(devicePath)) {
            continue;
        }
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NaturalLess);

    std::vector<PortCandidate> ports;
    std::set<std::string> seen;
    for (const auto& name : names) {
        const std::string path = "/dev/" + name;
        seen.insert(path);
        ports.push_back({path, PortDisplayName(path)});
    }
    for (const auto& path : extraPaths) {
        if (path.empty() || seen.count(path) != 0 || !IsCharacterDevice(path)) {
            continue;
        }
        seen.insert(path);
        ports.push_back({path, PortDisplayName(path)});
    }
    return ports;
}

std::vector<std::string> ExtraSerialPortsFromEnvironment()
{
    std::vector<std::string> paths;
    const char* value = std::getenv("QV_EXTRA_SERIAL_PORTS");
    if (value == nullptr) {
        return paths;
    }
    std::string list(value);
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start) {
            paths.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return paths;
}

}  // namespace platform
