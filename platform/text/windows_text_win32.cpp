#include "platform/text/windows_text.h"

#include "platform/text/text.h"

namespace platform::win32 {

// wchar_t is 16 bits on Windows, so UTF-16 texts and wide strings share their units
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::wstring Wide(std::string_view utf8)
{
    const std::u16string text = Utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string Narrow(std::wstring_view wide)
{
    const std::u16string text(wide.begin(), wide.end());
    return Utf16ToUtf8(text);
}

}  // namespace platform::win32
