#include <windows.h>

#include <atomic>
#include <string>

#include "platform/files/file_access.h"
#include "platform/files/windows_path.h"

namespace platform {

using win32::SystemPath;

namespace {

DWORD AttributesOf(const std::string& path)
{
    return GetFileAttributesW(SystemPath(path).c_str());
}

Access FromError(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT || error == ERROR_SHARING_VIOLATION
               ? Access::Denied
               : Access::Failed;
}

/// Opens the existing file for `access`, sharing it with everyone, and closes it again at once.
Access TryOpening(const std::string& path, DWORD access)
{
    const HANDLE file = CreateFileW(SystemPath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return FromError(GetLastError());
    }
    CloseHandle(file);
    return Access::Allowed;
}

}  // namespace

PathKind KindOfPath(const std::string& path)
{
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return PathKind::Missing;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return PathKind::Folder;
    }
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? PathKind::Other : PathKind::RegularFile;
}

Access MayRead(const std::string& path)
{
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return FromError(GetLastError());
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Access::Allowed;
    }
    return TryOpening(path, GENERIC_READ);
}

Access MayWrite(const std::string& path)
{
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return FromError(GetLastError());
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FolderTakesNewFile(path);  // a folder's read-only mark means nothing on Windows
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return Access::Allowed;  // a device is not opened to be looked at
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Access::Denied;  // refused to every user, administrators too
    }
    // Without the mark the right decides: the file's security (a standard user's Program Files), a medium
    // that takes no write, a program that holds the file. Only trying tells them all; opening an existing file
    // for writing changes nothing in it.
    return TryOpening(path, GENERIC_WRITE);
}

Access FolderTakesNewFile(const std::string& folder)
{
    const DWORD attributes = AttributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return Access::Failed;
    }
    // Windows tells only by trying: a probe file that vanishes when its handle closes
    static std::atomic<unsigned> counter{0};
    std::string probe = folder;
    if (!probe.empty() && probe.back() != '\\' && probe.back() != '/') {
        probe += '\\';
    }
    probe += ".qv-probe-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    const HANDLE file = CreateFileW(SystemPath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return FromError(GetLastError());
    }
    CloseHandle(file);
    return Access::Allowed;
}

}  // namespace platform
