#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/files.h"

namespace platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

/// SHA-256 through the system's own cryptography (libcrypto; CNG on Windows). Feed the bytes in pieces of
/// any size, then take the digest once.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    /// False when the system's hash could not be set up or took a piece badly; the digest is then void.
    bool Ok() const;
    void Update(std::string_view bytes);
    /// The digest of everything fed in; nothing more may be fed afterwards. Empty when !Ok().
    std::optional<Sha256Digest> Finish();

private:
    struct Backend;
    std::unique_ptr<Backend> m_backend;
};

/// The digest as 64 lower-case hexadecimal digits.
std::string ToHex(const Sha256Digest& digest);

struct FileDigest {
    FileError error = FileError::None;  ///< None, a file's error, or Other when the hash itself failed
    Sha256Digest digest{};
    std::int64_t size = 0;  ///< the bytes the digest was taken over
};

/// The digest and size of the regular file at `path`, read in pieces.
FileDigest Sha256OfFile(const std::string& path);

}  // namespace platform
