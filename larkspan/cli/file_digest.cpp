#include "larkspan/cli/file_digest.h"

#include <new>

#include "platform/files/readable_file.h"
#include "platform/files/sha256.h"
#include "platform/text/text.h"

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

std::optional<FileImage> readFileImage(std::u16string_view path)
{
    platform::ReadableFile file;
    if (file.Open(platform::Utf16ToUtf8(path)) != platform::FileError::None) {
        return std::nullopt;
    }
    const std::int64_t size = file.Size();
    if (size < 0) {
        return std::nullopt;
    }
    auto bytes = std::make_shared<std::vector<char>>();
    try {
        bytes->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (size > 0 && !file.ReadAt(0, bytes->data(), bytes->size())) {
        return std::nullopt;
    }
    platform::Sha256 hash;
    hash.Update(std::string_view(bytes->data(), bytes->size()));
    const std::optional<platform::Sha256Digest> digest = hash.Finish();
    if (!digest) {
        return std::nullopt;
    }
    return FileImage{{static_cast<long long>(size), platform::ToHex(*digest)}, std::move(bytes)};
}

}  // namespace larkspan::cli
