#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/leftover_files.h"
#include "platform/files/posix_io.h"

namespace platform {

namespace {

// A temporary file that a cleaner took before its lock is made again, this many times at most.
constexpr int kTemporaryAttempts = 8;

using posix::RetryOnInterrupt;
using posix::UniqueFd;

FileError ErrorOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileError::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileError::AccessDenied;
    case EISDIR:
        return FileError::NotARegularFile;
    default:
        return FileError::Other;
    }
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// The rename is on the disk only once the folder's entry is: flushes the folder itself.
void FlushFolder(const std::string& folder)
{
    UniqueFd fd(RetryOnInterrupt([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (fd.Valid()) {
        (void)::fsync(fd.Get());
    }
}

/// The process's umask, read without changing it (umask() would change it for every thread meanwhile).
mode_t CurrentUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) {
        return 022;
    }
    mode_t mask = 022;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        unsigned int value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

}  // namespace

FileError CheckRegularFile(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return ErrorOf(errno);
    }
    return S_ISREG(info.st_mode) ? FileError::None : FileError::NotARegularFile;
}

FileContents ReadWholeFile(const std::string& path, std::size_t maxBytes)
{
    FileContents contents;
    if (const FileError error = CheckRegularFile(path); error != FileError::None) {
        contents.error = error;
        return contents;
    }
    // O_NONBLOCK: should the path have become a FIFO since the check, the open does not wait for a writer
    UniqueFd fd(RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); }));
    if (!fd.Valid()) {
        contents.error = ErrorOf(errno);
        return contents;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        contents.error = FileError::NotARegularFile;
        return contents;
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        contents.error = FileError::TooLarge;
        return contents;
    }
    contents.bytes.reserve(static_cast<std::size_t>(info.st_size));
    // read to the end, not to the size seen above: the file may grow meanwhile, and the cap still holds
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const ssize_t count = RetryOnInterrupt([&] { return ::read(fd.Get(), buffer.data(), buffer.size()); });
        if (count < 0) {
            contents.bytes.clear();
            contents.error = FileError::ReadFailed;
            return contents;
        }
        if (count == 0) {
            return contents;
        }
        if (contents.bytes.size() + static_cast<std::size_t>(count) > maxBytes) {
            contents.bytes.clear();
            contents.error = FileError::TooLarge;
            return contents;
        }
        contents.bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

FileError MakeFolders(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? FileError::None : FileError::NotARegularFile;
    }
    const std::string parent = FolderOf(path);
    if (parent != path && parent != "." && parent != "/") {
        if (const FileError error = MakeFolders(parent); error != FileError::None) {
            return error;
        }
    }
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        return ErrorOf(errno);
    }
    return FileError::None;
}

struct AtomicFileWriter::Backend {
    std::string target;
    std::string temporary;
    UniqueFd fd;
    FileError failure = FileError::None;
};

AtomicFileWriter::AtomicFileWriter() = default;

AtomicFileWriter::~AtomicFileWriter()
{
    Discard();
}

FileError AtomicFileWriter::Open(const std::string& targetPath)
{
    Discard();
    mode_t mode = 0666;
    struct stat info {};
    if (::stat(targetPath.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            return FileError::NotARegularFile;
        }
        mode = info.st_mode & 07777;
    } else {
        // a new file gets what the user's umask grants, as open() would give it
        mode &= ~CurrentUmask();
    }
    auto backend = std::make_unique<Backend>();
    backend->target = targetPath;
    std::string pattern;
    // Held locked while it is written, so that another run's cleaning of leftovers leaves it alone; one that
    // a cleaner took in the instant before the lock is made again.
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        pattern = targetPath + ".tmp-XXXXXX";
        backend->fd.Reset(RetryOnInterrupt([&] { return ::mkostemp(pattern.data(), O_CLOEXEC); }));
        if (!backend->fd.Valid()) {
            return ErrorOf(errno);
        }
        if (HoldTemporary(backend->fd.Get(), pattern)) {
            break;
        }
        backend->fd.Reset();
    }
    if (!backend->fd.Valid()) {
        return FileError::Other;
    }
    backend->temporary = pattern;
    if (::fchmod(backend->fd.Get(), mode) != 0) {
        ::unlink(backend->temporary.c_str());
        return FileError::Other;
    }
    m_backend = std::move(backend);
    return FileError::None;
}

FileError AtomicFileWriter::Write(std::string_view bytes)
{
    if (!m_backend || !m_backend->fd.Valid()) {
        return FileError::Other;
    }
    while (m_backend->failure == FileError::None && !bytes.empty()) {
        const ssize_t count = RetryOnInterrupt([&] { return ::write(m_backend->fd.Get(), bytes.data(), bytes.size()); });
        if (count <= 0) {
            m_backend->failure = FileError::WriteFailed;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return m_backend->failure;
}

FileError AtomicFileWriter::Commit()
{
    if (!m_backend || !m_backend->fd.Valid()) {
        return FileError::Other;
    }
    FileError result = m_backend->failure;
    if (result == FileError::None && RetryOnInterrupt([&] { return ::fsync(m_backend->fd.Get()); }) != 0) {
        result = FileError::WriteFailed;
    }
    // The lock goes with the last descriptor: a copy keeps it until the file has its final name.
    const UniqueFd lock(::fcntl(m_backend->fd.Get(), F_DUPFD_CLOEXEC, 0));
    // close() can report a write the file system deferred
    if (::close(m_backend->fd.Release()) != 0 && result == FileError::None) {
        result = FileError::WriteFailed;
    }
    if (result == FileError::None && ::rename(m_backend->temporary.c_str(), m_backend->target.c_str()) != 0) {
        result = FileError::RenameFailed;
    }
    if (result != FileError::None) {
        Discard();
        return result;
    }
    FlushFolder(FolderOf(m_backend->target));
    RemoveLeftoverTemporaries(m_backend->target);
    m_backend.reset();
    return FileError::None;
}

void AtomicFileWriter::Discard()
{
    if (!m_backend) {
        return;
    }
    m_backend->fd.Reset();
    if (!m_backend->temporary.empty()) {
        ::unlink(m_backend->temporary.c_str());
    }
    m_backend.reset();
}

FileError OverwriteFileInPlace(const std::string& path, std::string_view bytes)
{
    // O_NONBLOCK: a FIFO put in the file's place is never waited on; it is refused below
    UniqueFd fd(RetryOnInterrupt(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); }));
    if (!fd.Valid()) {
        return ErrorOf(errno);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return FileError::NotARegularFile;
    }
    if (RetryOnInterrupt([&] { return ::ftruncate(fd.Get(), 0); }) != 0) {
        return FileError::WriteFailed;
    }
    while (!bytes.empty()) {
        const ssize_t count = RetryOnInterrupt([&] { return ::write(fd.Get(), bytes.data(), bytes.size()); });
        if (count <= 0) {
            return FileError::WriteFailed;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    if (RetryOnInterrupt([&] { return ::fsync(fd.Get()); }) != 0) {
        return FileError::WriteFailed;
    }
    // close() can report a write the file system deferred
    return ::close(fd.Release()) == 0 ? FileError::None : FileError::WriteFailed;
}

std::string AtomicFileWriter::TemporaryPath() const
{
    return m_backend ? m_backend->temporary : std::string();
}

}  // namespace platform
