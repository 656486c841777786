#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/posix_io.h"
#include "platform/files/readable_file.h"

namespace platform {

using posix::RetryOnInterrupt;
using posix::UniqueFd;

struct ReadableFile::Backend {
    UniqueFd fd;
    std::int64_t size = 0;
};

ReadableFile::ReadableFile() : m_backend(std::make_unique<Backend>()) {}
ReadableFile::~ReadableFile() = default;

FileError ReadableFile::Open(const std::string& path)
{
    Close();
    // not blocking in open: a FIFO without a writer would hold it without a bound
    UniqueFd fd(RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd.Valid()) {
        return errno == ENOENT ? FileError::NotFound
               : errno == EACCES || errno == EPERM ? FileError::AccessDenied
                                                   : FileError::Other;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        return FileError::Other;
    }
    if (!S_ISREG(info.st_mode)) {
        return FileError::NotARegularFile;
    }
    m_backend->fd = std::move(fd);
    m_backend->size = static_cast<std::int64_t>(info.st_size);
    return FileError::None;
}

bool ReadableFile::IsOpen() const
{
    return m_backend->fd.Valid();
}

std::int64_t ReadableFile::Size() const
{
    return m_backend->size;
}

bool ReadableFile::ReadAt(std::int64_t offset, char* target, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = RetryOnInterrupt([&] {
            return ::pread(m_backend->fd.Get(), target + done, count - done,
                           static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        });
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void ReadableFile::Close()
{
    m_backend->fd.Reset();
    m_backend->size = 0;
}

}  // namespace platform
