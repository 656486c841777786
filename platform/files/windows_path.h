#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

/// A UTF-8 path as the file functions hand it to Windows: UTF-16, and where its full form is too long for the
/// plain form (MAX_PATH, less the room a folder keeps for an 8.3 name), that full form behind "\\?\" ("\\?\UNC\"
/// for a share), which Windows takes up to 32,767 characters whatever its long-path setting. Other paths, device
/// paths ("\\.\COM5") and paths that carry such a prefix already pass as they are.
std::wstring SystemPath(std::string_view utf8);

/// The same for a path in UTF-16 already.
std::wstring SystemPathOf(const std::wstring& path);

}  // namespace platform::win32
