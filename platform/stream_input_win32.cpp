#include <windows.h>

#include <vector>

#include "platform/stream_input.h"
#include "platform/windows_path.h"

namespace platform {

namespace {

using win32::SystemPath;

FileError OpenError(DWORD error)
{
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return FileError::NotFound;
        case ERROR_ACCESS_DENIED:
            return FileError::AccessDenied;
        default:
            return FileError::Other;
    }
}

}  // namespace

FileContents ReadWholeStream(const std::string& path, std::size_t maxBytes)
{
    FileContents contents;
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE opened = INVALID_HANDLE_VALUE;
    if (path != "-") {
        opened = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened == INVALID_HANDLE_VALUE) {
            contents.error = OpenError(GetLastError());
            return contents;
        }
        handle = opened;
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) {
            // a pipe whose writer has closed it ends so
            if (GetLastError() == ERROR_BROKEN_PIPE) {
                break;
            }
            contents.bytes.clear();
            contents.error = FileError::ReadFailed;
            break;
        }
        if (count == 0) {
            break;
        }
        if (contents.bytes.size() + count > maxBytes) {
            contents.bytes.clear();
            contents.error = FileError::TooLarge;
            break;
        }
        contents.bytes.append(buffer.data(), count);
    }
    if (opened != INVALID_HANDLE_VALUE) {
        CloseHandle(opened);
    }
    return contents;
}

struct AppendFile::Backend {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

AppendFile::AppendFile() : m_backend(std::make_unique<Backend>()) {}

AppendFile::~AppendFile()
{
    if (m_backend->handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_backend->handle);
    }
}

FileError AppendFile::Open(const std::string& path)
{
    if (m_backend->handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_backend->handle);
    }
    m_backend->handle = CreateFileW(SystemPath(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_backend->handle == INVALID_HANDLE_VALUE) {
        return OpenError(GetLastError());
    }
    if (GetFileType(m_backend->handle) != FILE_TYPE_DISK) {
        CloseHandle(m_backend->handle);
        m_backend->handle = INVALID_HANDLE_VALUE;
        return FileError::NotARegularFile;
    }
    return FileError::None;
}

FileError AppendFile::Append(std::string_view line)
{
    if (m_backend->handle == INVALID_HANDLE_VALUE) {
        return FileError::WriteFailed;
    }
    while (!line.empty()) {
        DWORD written = 0;
        if (!WriteFile(m_backend->handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
            written == 0) {
            return FileError::WriteFailed;
        }
        line.remove_prefix(written);
    }
    return FlushFileBuffers(m_backend->handle) ? FileError::None : FileError::WriteFailed;
}

}  // namespace platform
