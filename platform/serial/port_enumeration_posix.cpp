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
#include <system_error>

#include "platform/serial/port_enumeration.h"
#include "platform/serial/port_list.h"
#include "platform/files/posix_io.h"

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

    std::vector<std::string> paths;
    for (const auto& name : names) {
        paths.push_back("/dev/" + name);
    }
    return PortCandidates(paths, extraPaths, IsCharacterDevice);
}

std::vector<std::string> ExtraSerialPortsFromEnvironment()
{
    const char* value = std::getenv("QV_EXTRA_SERIAL_PORTS");
    return value == nullptr ? std::vector<std::string>{} : SplitPortList(value, ':');
}

std::optional<std::string> DirectPortPath(const std::string&)
{
    return std::nullopt;  // a device path is a file's path here, checked as one
}

bool SerialDeviceExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> AwaitedPortPath(const std::string& given)
{
    if (given.empty()) {
        return std::nullopt;
    }
    if (given.front() == '/') {
        return given;
    }
    // a name as the list shows it: "ttyUSB3", "pts/4"; never one that leaves /dev
    for (std::size_t start = 0; start <= given.size();) {
        const std::size_t end = std::min(given.find('/', start), given.size());
        const std::string part = given.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return std::nullopt;
        }
        start = end + 1;
    }
    return "/dev/" + given;
}

}  // namespace platform
