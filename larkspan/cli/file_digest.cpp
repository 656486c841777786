#include "larkspan/cli/file_digest.h"

#include <filesystem>
#include <system_error>

#include "platform/sha256.h"
#include "platform/text.h"

namespace larkspan::cli {

std::optional<FileDigest> digestOfFile(std::u16string_view path)
{
    // the digest refuses a FIFO or a device, which would never end or block the open
    const std::string utf8 = platform::Utf16ToUtf8(path);
    const platform::FileDigest digest = platform::Sha256OfFile(utf8);
    if (digest.error != platform::FileError::None) {
        return std::nullopt;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::path(utf8), error);
    if (error) {
        return std::nullopt;
    }
    return FileDigest{static_cast<long long>(size), platform::ToHex(digest.digest)};
}

}  // namespace larkspan::cli
