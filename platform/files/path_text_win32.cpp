#include "platform/files/path_text.h"

#include "platform/text/text.h"
#include "platform/text/windows_text.h"

namespace platform {

// the path's native form is the wide string the system's W calls take

std::filesystem::path PathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(win32::Wide(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    return win32::Narrow(path.native());
}

std::filesystem::path PathFromUtf16(std::u16string_view text)
{
    return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

std::u16string Utf16FromPath(const std::filesystem::path& path)
{
    const std::wstring& wide = path.native();
    return std::u16string(wide.begin(), wide.end());
}

}  // namespace platform
