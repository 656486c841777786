/*
 * Gives ReadableFile a Win32 handle and reads from it at explicit offsets. Open checks the path,
 * opens it, checks the handle and only then stores it with the size taken at that moment, so a
 * failed Open leaves the object closed with size 0. Each read carries its own position, so reads
 * do not depend on one another's order. Close resets both fields and serves Open and the
 * destructor alike.
 */
#include <windows.h>

#include <algorithm>

#include "platform/files/readable_file.h"
#include "platform/files/windows_path.h"

namespace platform {

struct ReadableFile::Backend {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::int64_t size = 0;
};

ReadableFile::ReadableFile() : m_backend(std::make_unique<Backend>()) {}

ReadableFile::~ReadableFile()
{
    Close();
}

FileError ReadableFile::Open(const std::string& path)
{
    Close();
    const std::wstring wide = win32::SystemPath(path);
    // only files on a disk are opened: a pipe or a device in the file's place is refused before it is touched
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set and would pass for a directory, so it is ruled out
    // first; CreateFileW below then gives the reason.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return FileError::NotARegularFile;
    }
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileError::NotFound
               : error == ERROR_ACCESS_DENIED                                 ? FileError::AccessDenied
                                                                              : FileError::Other;
    }
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        return FileError::NotARegularFile;
    }
    m_backend->handle = handle;
    m_backend->size = size.QuadPart;
    return FileError::None;
}

bool ReadableFile::IsOpen() const
{
    return m_backend->handle != INVALID_HANDLE_VALUE;
}

std::int64_t ReadableFile::Size() const
{
    return m_backend->size;
}

// Either all `count` bytes arrive or the result is false, with `target` perhaps partly filled.
bool ReadableFile::ReadAt(std::int64_t offset, char* target, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        OVERLAPPED at{};
        // Windows takes the offset in two halves: 5 GiB is 0x140000000, so OffsetHigh is 1 and
        // Offset 0x40000000.
        const auto position = static_cast<unsigned long long>(offset) + done;
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFULL);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1U << 30));
        DWORD got = 0;
        // No bytes means the file ended before `count` was reached.
        if (!ReadFile(m_backend->handle, target + done, chunk, &got, &at) || got == 0) {
            return false;
        }
        done += got;
    }
    return true;
}

void ReadableFile::Close()
{
    if (m_backend->handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_backend->handle);
        m_backend->handle = INVALID_HANDLE_VALUE;
    }
    m_backend->size = 0;
}

}  // namespace platform
