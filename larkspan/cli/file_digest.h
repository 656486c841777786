#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspan::cli {

struct FileDigest {
    long long size = 0;
    std::string sha256;  ///< lower-case hex
};

/// Size and SHA-256 of a regular file; nothing when it cannot be read.
std::optional<FileDigest> digestOfFile(std::u16string_view path);

/// A file read once for every device of a run: its bytes, and their size and SHA-256.
struct FileImage {
    FileDigest digest;
    std::shared_ptr<const std::vector<char>> bytes;
};

/// The whole regular file in memory; nothing when it cannot be opened or read, or memory runs out.
std::optional<FileImage> readFileImage(std::u16string_view path);

}  // namespace larkspan::cli
