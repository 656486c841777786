/*
 * Computes SHA-256 with OpenSSL's EVP functions, over pieces fed by a caller or over a whole file.
 * The `ok` flag gates each step: setup raises it, a failed Update lowers it, and Finish lowers it
 * whatever the outcome, so a digest can be taken once. Sha256OfFile relies on this and looks for a
 * hash error only at the end, through the empty result of Finish.
 */
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/posix_io.h"
#include "platform/files/sha256.h"

namespace platform {

struct Sha256::Backend {
    EVP_MD_CTX* context = nullptr;
    bool ok = false;
};

Sha256::Sha256() : m_backend(std::make_unique<Backend>())
{
    m_backend->context = EVP_MD_CTX_new();
    // The null check comes first, so a context that could not be allocated is not initialised.
    m_backend->ok = m_backend->context != nullptr && EVP_DigestInit_ex(m_backend->context, EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256()
{
    // EVP_MD_CTX_free accepts null, so a failed setup needs no case of its own.
    EVP_MD_CTX_free(m_backend->context);
}

bool Sha256::Ok() const
{
    return m_backend->ok;
}

void Sha256::Update(std::string_view bytes)
{
    if (m_backend->ok && !bytes.empty()) {
        m_backend->ok = EVP_DigestUpdate(m_backend->context, bytes.data(), bytes.size()) == 1;
    }
}

std::optional<Sha256Digest> Sha256::Finish()
{
    if (!m_backend->ok) {
        return std::nullopt;
    }
    Sha256Digest digest{};
    unsigned int length = 0;
    m_backend->ok = false;  // finished: nothing more may be fed
    // A length other than 32 would leave part of the array unset by the hash, so it counts as a
    // failure.
    if (EVP_DigestFinal_ex(m_backend->context, digest.data(), &length) != 1 || length != digest.size()) {
        return std::nullopt;
    }
    return digest;
}

FileDigest Sha256OfFile(const std::string& path)
{
    FileDigest result;
    if (const FileError error = CheckRegularFile(path); error != FileError::None) {
        result.error = error;
        return result;
    }
    // O_NONBLOCK keeps the open from waiting for a writer if the path has come to name a pipe
    // since the check.
    posix::UniqueFd fd(posix::RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }));
    if (!fd.Valid()) {
        result.error = errno == ENOENT ? FileError::NotFound
                       : (errno == EACCES || errno == EPERM) ? FileError::AccessDenied
                                                             : FileError::Other;
        return result;
    }
    Sha256 hash;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t count = posix::RetryOnInterrupt([&] { return ::read(fd.Get(), buffer.data(), buffer.size()); });
        if (count < 0) {
            result.error = FileError::ReadFailed;
            return result;
        }
        if (count == 0) {
            break;
        }
        hash.Update(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        result.size += count;
    }
    const std::optional<Sha256Digest> digest = hash.Finish();
    if (!digest) {
        result.error = FileError::Other;
        return result;
    }
    result.digest = *digest;
    return result;
}

}  // namespace platform
