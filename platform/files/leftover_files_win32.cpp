#include <windows.h>

#include <string>

#include "platform/files/leftover_files.h"
#include "platform/text/windows_text.h"

namespace platform {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

bool AllDigits(std::string_view text)
{
    if (text.empty() || text.size() > 10) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

/// Whether the process `id` may still be running: only one that the system no longer knows, or that has
/// ended, is not.
bool MayBeRunning(unsigned long id)
{
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    if (process == nullptr) {
        return ::GetLastError() != ERROR_INVALID_PARAMETER;  // denied: it is there
    }
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

}  // namespace

bool IsTemporaryNameOf(std::string_view name, std::string_view targetName)
{
    if (targetName.empty() || name.size() <= targetName.size() + kTemporaryMark.size() ||
        !name.starts_with(targetName) ||
        name.substr(targetName.size(), kTemporaryMark.size()) != kTemporaryMark) {
        return false;
    }
    const std::string_view rest = name.substr(targetName.size() + kTemporaryMark.size());
    const std::size_t dash = rest.find('-');
    return dash != std::string_view::npos && AllDigits(rest.substr(0, dash)) &&
           AllDigits(rest.substr(dash + 1));
}

bool HoldTemporary(int, const std::string&)
{
    return true;  // the writer's exclusive open holds it
}

void RemoveLeftoverTemporaries(const std::string& targetPath)
{
    const std::size_t slash = targetPath.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : targetPath.substr(0, slash + 1);
    const std::string targetName = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(
        win32::Wide(folder + targetName + std::string(kTemporaryMark) + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::string name = win32::Narrow(found.cFileName);
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
            !IsTemporaryNameOf(name, targetName)) {
            continue;
        }
        // The writer's process id is part of the name: a file of a process that may still run stays; one of
        // an ended process goes, unless someone holds it open (the writer's open shares nothing).
        const std::string_view digits =
            std::string_view(name).substr(targetName.size() + kTemporaryMark.size());
        unsigned long long id = 0;
        for (const char c : digits.substr(0, digits.find('-'))) {
            id = id * 10 + static_cast<unsigned>(c - '0');
        }
        if (id <= MAXDWORD && !MayBeRunning(static_cast<unsigned long>(id))) {
            ::DeleteFileW(win32::Wide(folder + name).c_str());
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

void RemoveLeftoverFile(const std::string& path)
{
    const std::wstring wide = win32::Wide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
        ::DeleteFileW(wide.c_str());
    }
}

}  // namespace platform
