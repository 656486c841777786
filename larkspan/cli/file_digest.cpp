#include "larkspan/cli/file_digest.h"

#include "platform/sha256.h"
#include "platform/text.h"

namespace larkspan::cli {

std::optional<FileDigest> digestOfFile(std::u16string_view path)
{
    // the digest refuses a FIFO or a device, which would never end or block the open
    const platform::FileDigest digest = platform::Sha256OfFile(platform::Utf16ToUtf8(path));
    if (digest.error != platform::FileError::None) {
        return std::nullopt;
    }
    return FileDigest{static_cast<long long>(digest.size), platform::ToHex(digest.digest)};
}

}  // namespace larkspan::cli
