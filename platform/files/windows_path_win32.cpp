#include "platform/files/windows_path.h"

#include <windows.h>

#include "platform/text/windows_text.h"

namespace platform::win32 {

namespace {

// CreateDirectoryW takes a plain path only while MAX_PATH leaves room for an 8.3 name inside the folder
constexpr std::size_t kLongestPlainPath = MAX_PATH - 12 - 1;

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

/// The absolute form of `path` without "." and "..", '\' throughout; empty when Windows cannot make one.
std::wstring FullPath(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return {};
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // the size needed, the terminating zero included
    }
    return {};
}

}  // namespace

std::wstring SystemPathOf(const std::wstring& path)
{
    if (path.empty() || StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\") || StartsWith(path, L"//./") ||
        StartsWith(path, L"//?/")) {
        return path;
    }
    // a short relative path can still be long once the current folder stands before it
    const std::wstring full = FullPath(path);
    if (full.size() <= kLongestPlainPath) {
        return path;
    }
    if (StartsWith(full, L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
        return L"\\\\?\\" + full;
    }
    return path;
}

std::wstring SystemPath(std::string_view utf8)
{
    return SystemPathOf(Wide(utf8));
}

}  // namespace platform::win32
