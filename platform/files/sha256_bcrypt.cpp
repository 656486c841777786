/*
 * Computes SHA-256 with Windows CNG, over pieces fed by a caller or over a whole file. A single
 * `ok` flag carries the state: the constructor sets it once both handles exist, Update clears it
 * at the first piece that fails, and Finish clears it for good. Sha256OfFile can therefore feed
 * block after block without asking, since Update does nothing once the flag is down and Finish
 * then returns nothing.
 */
#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "platform/files/sha256.h"
#include "platform/files/windows_path.h"

namespace platform {

namespace {

// An NTSTATUS is negative for warnings and errors; zero and the positive, informational values
// count as success.
bool Succeeded(NTSTATUS status)
{
    return status >= 0;
}

}  // namespace

struct Sha256::Backend {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = false;
};

Sha256::Sha256() : m_backend(std::make_unique<Backend>())
{
    // The hash is created only when the provider opened; after a failure its handle stays null and
    // the destructor passes over it.
    m_backend->ok = Succeeded(BCryptOpenAlgorithmProvider(&m_backend->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
                    Succeeded(BCryptCreateHash(m_backend->algorithm, &m_backend->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256()
{
    // The hash goes before the provider it was created from.
    if (m_backend->hash != nullptr) {
        BCryptDestroyHash(m_backend->hash);
    }
    if (m_backend->algorithm != nullptr) {
        BCryptCloseAlgorithmProvider(m_backend->algorithm, 0);
    }
}

bool Sha256::Ok() const
{
    return m_backend->ok;
}

void Sha256::Update(std::string_view bytes)
{
    // BCryptHashData takes at most 4 GiB at once
    constexpr std::size_t kLargestPiece = 1 << 30;
    while (m_backend->ok && !bytes.empty()) {
        // The cap also keeps the cast to ULONG lossless: 2.5 GiB goes in as 1, 1 and 0.5 GiB.
        const std::size_t piece = bytes.size() < kLargestPiece ? bytes.size() : kLargestPiece;
        // the input is only read, though the declaration takes a non-const pointer
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
        m_backend->ok = Succeeded(BCryptHashData(m_backend->hash, data, static_cast<ULONG>(piece), 0));
        bytes.remove_prefix(piece);
    }
}

std::optional<Sha256Digest> Sha256::Finish()
{
    if (!m_backend->ok) {
        return std::nullopt;
    }
    // Cleared before the call, so a second Finish returns nothing however this one ends; Ok() is
    // false even after a good digest.
    m_backend->ok = false;  // finished: nothing more may be fed
    Sha256Digest digest{};
    if (!Succeeded(BCryptFinishHash(m_backend->hash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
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
    HANDLE file = CreateFileW(win32::SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A sharing violation means that another open handle does not allow this access, so it is
        // reported like a refusal.
        result.error = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? FileError::AccessDenied
                       : error == ERROR_FILE_NOT_FOUND                                   ? FileError::NotFound
                                                                                         : FileError::Other;
        return result;
    }
    Sha256 hash;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) {
            CloseHandle(file);
            result.error = FileError::ReadFailed;
            return result;
        }
        if (count == 0) {
            break;
        }
        hash.Update(std::string_view(buffer.data(), count));
        // Counted from the bytes read, so size and digest agree even when the file grows
        // meanwhile.
        result.size += count;
    }
    CloseHandle(file);
    const std::optional<Sha256Digest> digest = hash.Finish();
    if (!digest) {
        result.error = FileError::Other;
        return result;
    }
    result.digest = *digest;
    return result;
}

}  // namespace platform
