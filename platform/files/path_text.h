#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

/// Paths are UTF-8 (or UTF-16) texts inside the programs; the standard library's path type holds them as the
/// system does: bytes on POSIX, UTF-16 on Windows, built here from the UTF-8 itself and never through the ANSI
/// code page (a path built from a narrow string is). Neither direction throws: a byte that is no UTF-8 becomes
/// the replacement character.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

std::filesystem::path PathFromUtf16(std::u16string_view text);
std::u16string Utf16FromPath(const std::filesystem::path& path);

}  // namespace platform
