#pragma once

#include <QString>
#include <optional>

namespace larkspan::cli {

struct FileDigest {
    long long size = 0;
    QString sha256;  ///< lower-case hex
};

/// Size and SHA-256 of a regular file; nothing when it cannot be read.
std::optional<FileDigest> digestOfFile(const QString& path);

}  // namespace larkspan::cli
