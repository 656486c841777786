#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/files/leftover_files.h"
#include "platform/files/posix_io.h"

namespace platform {

namespace {

using posix::RetryOnInterrupt;
using posix::UniqueFd;

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kRandomLetters = 6;  // mkstemp's XXXXXX

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool IsTemporaryNameOf(std::string_view name, std::string_view targetName)
{
    if (targetName.empty() || name.size() != targetName.size() + kTemporaryMark.size() + kRandomLetters ||
        !name.starts_with(targetName) ||
        name.substr(targetName.size(), kTemporaryMark.size()) != kTemporaryMark) {
        return false;
    }
    for (const char c : name.substr(name.size() - kRandomLetters)) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

bool HoldTemporary(int fd, const std::string& path)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Locked: a cleaner has it. A file system without such locks lets no cleaner take one either.
        return errno != EWOULDBLOCK;
    }
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(held, named);
}

void RemoveLeftoverTemporaries(const std::string& targetPath)
{
    namespace fs = std::filesystem;
    const fs::path target(targetPath);
    const std::string targetName = target.filename().string();
    std::error_code error;
    fs::directory_iterator entries(target.has_parent_path() ? target.parent_path() : fs::path("."), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        if (!IsTemporaryNameOf(name, targetName)) {
            continue;
        }
        const std::string path = entries->path().string();
        // O_NOFOLLOW, O_NONBLOCK: a link or a FIFO of that name is never followed or waited on
        UniqueFd fd(RetryOnInterrupt(
            [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY); }));
        struct stat opened {};
        if (!fd.Valid() || ::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
            continue;
        }
        // A running writer holds the lock until its file has its final name; ours now keeps a writer that is
        // just starting from taking it, and the name must still be the file locked.
        struct stat named {};
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            SameFile(opened, named)) {
            ::unlink(path.c_str());
        }
    }
}

void RemoveLeftoverFile(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        ::unlink(path.c_str());
    }
}

}  // namespace platform
