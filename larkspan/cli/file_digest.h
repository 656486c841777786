#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace larkspan::cli {

struct FileDigest {
    long long size = 0;
    std::string sha256;  ///< lower-case hex
};

/// Size and SHA-256 of a regular file; nothing when it cannot be read.
std::optional<FileDigest> digestOfFile(std::u16string_view path);

}  // namespace larkspan::cli
