#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

/// A UTF-8 path or text as the wide-character calls take it, and back.
std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

}  // namespace platform::win32
