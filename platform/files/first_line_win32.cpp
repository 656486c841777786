#include <windows.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/files/first_line.h"
#include "platform/files/windows_path.h"

namespace platform {

namespace {

/// Closes the handle on every way out.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser()
    {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};

}  // namespace

FirstLine ReadFirstLine(const std::string& path, std::size_t maxBytes, std::chrono::milliseconds pipeTimeout,
                        std::chrono::milliseconds pollStep, const std::function<bool()>& stopped)
{
    using Outcome = FirstLine::Outcome;
    const HANDLE handle = CreateFileW(win32::SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    const HandleCloser closer{handle};
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
        return {};
    }
    const bool pipe = type == FILE_TYPE_PIPE;
    const auto deadline = std::chrono::steady_clock::now() + pipeTimeout;
    std::string line(maxBytes, '\0');
    size_t got = 0;
    while (got < line.size()) {
        DWORD wanted = static_cast<DWORD>(std::min<size_t>(line.size() - got, 1U << 20));
        if (pipe) {
            // a read of a pipe waits for its writer without a bound: read only what is there
            DWORD available = 0;
            if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) {
                if (GetLastError() == ERROR_BROKEN_PIPE) {
                    break;  // its writer closed it
                }
                return {};
            }
            if (available == 0) {
                if (stopped && stopped()) {
                    return {Outcome::Interrupted, {}};
                }
                if (std::chrono::steady_clock::now() >= deadline) {
                    return {Outcome::SilentPipe, {}};
                }
                const auto left = deadline - std::chrono::steady_clock::now();
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, pollStep));
                continue;
            }
            wanted = std::min(wanted, available);
        }
        DWORD n = 0;
        if (!ReadFile(handle, line.data() + got, wanted, &n, nullptr)) {
            if (pipe && GetLastError() == ERROR_BROKEN_PIPE) {
                break;
            }
            return {};
        }
        if (n == 0) {
            break;  // the end of the file
        }
        got += n;
        if (pipe && std::memchr(line.data(), '\n', got) != nullptr) {
            break;  // the rest of a pipe is no business of ours
        }
    }
    line.resize(got);
    if (const size_t end = line.find('\n'); end != std::string::npos) {
        line.resize(end);
    }
    return {Outcome::Line, std::move(line)};
}

}  // namespace platform
