#include "platform/files/path_text.h"

#include "platform/text/text.h"

namespace platform {

// the system takes a path's bytes as they are; UTF-8 is what every program of ours hands in

std::filesystem::path PathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(std::string(utf8));
}

std::string Utf8FromPath(const std::filesystem::path& path)
{
    return path.native();
}

std::filesystem::path PathFromUtf16(std::u16string_view text)
{
    return PathFromUtf8(Utf16ToUtf8(text));
}

std::u16string Utf16FromPath(const std::filesystem::path& path)
{
    return Utf8ToUtf16(path.native());
}

}  // namespace platform
