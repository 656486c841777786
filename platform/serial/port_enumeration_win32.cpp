// Windows enumeration of serial ports: the COM names that the serial drivers register under
// HARDWARE\DEVICEMAP\SERIALCOMM, joined with the COM names the object manager knows as DOS devices (some
// drivers, and Wine for ports it maps, register only one of the two).
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "platform/serial/port_enumeration.h"
#include "platform/serial/port_list.h"
#include "platform/text/windows_text.h"

namespace platform {

namespace {

const std::string kDevicePrefix = "\\\\.\\";
// QueryDosDevice's full list is rarely larger than a few kilobytes; this bounds the growing buffer.
constexpr DWORD kMaxDosDeviceList = 4 * 1024 * 1024;

// "COM" followed by a number from 1 on, in any letter case; the name is returned in upper case.
bool IsComName(const std::string& name, std::string& normalised)
{
    if (name.size() < 4 || name.size() > 8) {
        return false;
    }
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper.compare(0, 3, "COM") != 0 || upper[3] == '0' ||
        !std::all_of(upper.begin() + 3, upper.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return false;
    }
    normalised = upper;
    return true;
}

void AddRegisteredPorts(std::set<std::string>& names)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return;  // no serial driver has registered a port
    }
    for (DWORD index = 0;; ++index) {
        char valueName[256];
        DWORD valueNameSize = sizeof valueName;
        BYTE data[256];
        DWORD dataSize = sizeof data - 1;
        DWORD type = 0;
        const LONG status =
            ::RegEnumValueA(key, index, valueName, &valueNameSize, nullptr, &type, data, &dataSize);
        if (status == ERROR_MORE_DATA) {
            continue;  // not a port name: those are short
        }
        if (status != ERROR_SUCCESS) {
            break;
        }
        if (type != REG_SZ) {
            continue;
        }
        data[dataSize] = 0;
        std::string normalised;
        if (IsComName(reinterpret_cast<const char*>(data), normalised)) {
            names.insert(normalised);
        }
    }
    ::RegCloseKey(key);
}

void AddDosDevicePorts(std::set<std::string>& names)
{
    std::string list(64 * 1024, '\0');
    for (;;) {
        const DWORD length = ::QueryDosDeviceA(nullptr, list.data(), static_cast<DWORD>(list.size()));
        if (length != 0) {
            list.resize(length);
            break;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || list.size() >= kMaxDosDeviceList) {
            return;
        }
        list.assign(list.size() * 2, '\0');
    }
    size_t start = 0;
    while (start < list.size()) {
        const size_t end = std::min(list.find('\0', start), list.size());
        std::string normalised;
        if (IsComName(list.substr(start, end - start), normalised)) {
            names.insert(normalised);
        }
        start = end + 1;
    }
}

// A device the DOS device table does not hold may still be there for CreateFile (Wine maps a COM port added
// while it runs only so). Asked for no access, it tells without reading or writing; a port held by another
// program is there too.
bool DeviceOpens(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(win32::Wide(path).c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME;
    }
    ::CloseHandle(handle);
    return true;
}

// An extra path names something that exists: a DOS device ("\\.\COM7") or a file system path.
bool Exists(const std::string& path)
{
    if (path.rfind(kDevicePrefix, 0) == 0) {
        char target[1024];
        return ::QueryDosDeviceA(path.substr(kDevicePrefix.size()).c_str(), target, sizeof target) != 0 ||
               DeviceOpens(path);
    }
    return ::GetFileAttributesW(win32::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::vector<PortCandidate> EnumerateSerialPorts(const std::vector<std::string>& extraPaths)
{
    std::set<std::string> unique;
    AddRegisteredPorts(unique);
    AddDosDevicePorts(unique);
    std::vector<std::string> names(unique.begin(), unique.end());
    std::sort(names.begin(), names.end(), NaturalLess);

    std::vector<std::string> paths;
    for (const auto& name : names) {
        paths.push_back(kDevicePrefix + name);
    }
    return PortCandidates(paths, extraPaths, Exists);
}

std::vector<std::string> ExtraSerialPortsFromEnvironment()
{
    const char* value = std::getenv("QV_EXTRA_SERIAL_PORTS");
    return value == nullptr ? std::vector<std::string>{} : SplitPortList(value, ';');
}

std::optional<std::string> DirectPortPath(const std::string& given)
{
    return ComDevicePath(given);
}

bool SerialDeviceExists(const std::string& path)
{
    return Exists(path);
}

std::optional<std::string> AwaitedPortPath(const std::string& given)
{
    return ComDevicePath(given);
}

}  // namespace platform
