/*
 * Reads standard input, a pipe or a file to its end, and appends lines that are flushed to the
 * disk. For a pipe, ReadWholeStream peeks first and sleeps briefly while nothing is there, so the
 * time limit is its own to keep; other handles go straight to ReadFile. Its loop leaves by `break`
 * alone, so that the handle opened for a path is closed in one place. AppendFile holds one handle
 * between calls, and Append refuses to write until Open has succeeded.
 */
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/files/stream_input.h"
#include "platform/files/windows_path.h"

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

// Judged by the text alone: rfind from position 0 can match only at the very start.
bool IsNamedPipe(const std::string& path)
{
    return path.rfind("\\\\.\\pipe\\", 0) == 0;
}

StreamContents ReadWholeStream(const std::string& path, std::size_t maxBytes, std::chrono::milliseconds bound)
{
    StreamContents contents;
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    // Stays invalid for standard input, which tells the end of the function not to close a handle
    // it did not open.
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
    // A pipe is read only as far as it holds bytes, so that every wait for more stays bounded.
    const bool pipe = GetFileType(handle) == FILE_TYPE_PIPE;
    std::vector<char> buffer(64 * 1024);
    // The quiet time runs from here until the first bytes, and anew from each read that brings
    // some.
    auto quietSince = GetTickCount64();
    for (;;) {
        DWORD wanted = static_cast<DWORD>(buffer.size());
        if (pipe) {
            DWORD available = 0;
            if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) {
                // A broken pipe is the normal end and keeps the bytes; with another error a
                // partial stream is not passed on.
                if (GetLastError() != ERROR_BROKEN_PIPE) {
                    contents.bytes.clear();
                    contents.error = FileError::ReadFailed;
                }
                break;  // the writer has closed its end
            }
            if (available == 0) {
                if (GetTickCount64() - quietSince >= static_cast<unsigned long long>(bound.count())) {
                    contents.bytes.clear();
                    contents.error = FileError::ReadFailed;
                    contents.timedOut = true;
                    break;
                }
                // The limit is looked at about every 10 ms, so a timeout can come slightly late.
                Sleep(10);
                continue;
            }
            // Asks for no more than is already there: 100 waiting bytes give a read of 100,
            // 200,000 give one full buffer of 65,536.
            wanted = std::min(wanted, available);
        }
        DWORD count = 0;
        if (!ReadFile(handle, buffer.data(), wanted, &count, nullptr)) {
            // The writer may close between the peek and this read, so the same ending is accepted
            // here.
            if (GetLastError() != ERROR_BROKEN_PIPE) {
                contents.bytes.clear();
                contents.error = FileError::ReadFailed;
            }
            break;
        }
        if (count == 0) {
            break;
        }
        quietSince = GetTickCount64();
        // Tested before the append: a stream of exactly `maxBytes` passes, one byte more drops
        // everything.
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
    // Opening again lets go of the earlier file first; the field then takes the new handle or
    // INVALID_HANDLE_VALUE, so the closed one is not kept.
    if (m_backend->handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_backend->handle);
    }
    // FILE_APPEND_DATA without FILE_WRITE_DATA makes Windows put each write at the end of the
    // file. FILE_SHARE_READ lets others read it meanwhile but not open it for writing.
    m_backend->handle = CreateFileW(SystemPath(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_backend->handle == INVALID_HANDLE_VALUE) {
        return OpenError(GetLastError());
    }
    if (GetFileType(m_backend->handle) != FILE_TYPE_DISK) {
        CloseHandle(m_backend->handle);
        // Reset after closing, or the destructor would close the same handle again.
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
    // The flush comes after the last piece, so None also vouches for the earlier ones.
    return FlushFileBuffers(m_backend->handle) ? FileError::None : FileError::WriteFailed;
}

}  // namespace platform
