#pragma once

// The driver's and its probe's output lines: UTF-8, one line per text.

#include <windows.h>

#include <string>

namespace window_driver {

inline std::string Utf8(const std::wstring& wide)
{
    if (wide.empty()) {
        return {};
    }
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

/// A text as one output line: line breaks written as "\n", carriage returns left out.
inline std::string OneLine(const std::wstring& text)
{
    std::string line;
    for (const char c : Utf8(text)) {
        if (c == '\n') {
            line += "\\n";
        } else if (c != '\r') {
            line += c;
        }
    }
    return line;
}

}  // namespace window_driver
