/*
 * Reads standard input or a named pipe to its end with a limit on each wait, and appends lines
 * that are synced to the disk. ReadWholeStream alternates between poll, which does the waiting,
 * and one read of up to 64 KiB; a failure on the way drops the bytes collected so far. AppendFile
 * keeps one descriptor between calls, so Open must succeed before Append can write.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/posix_io.h"
#include "platform/files/stream_input.h"

namespace platform {

namespace {

using posix::RetryOnInterrupt;
using posix::UniqueFd;

FileError OpenError(int error)
{
    switch (error) {
        case ENOENT:
            return FileError::NotFound;
        case EACCES:
        case EPERM:
            return FileError::AccessDenied;
        default:
            return FileError::Other;
    }
}

}  // namespace

// stat follows symbolic links, so a link to a pipe counts as one; a path that cannot be looked up
// does not.
bool IsNamedPipe(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

StreamContents ReadWholeStream(const std::string& path, std::size_t maxBytes, std::chrono::milliseconds bound)
{
    StreamContents contents;
    // Owns only a descriptor opened here; standard input is borrowed through `fd` and stays open.
    UniqueFd opened;
    int fd = STDIN_FILENO;
    if (path != "-") {
        // Without waiting for a writer: the poll below waits for its bytes, bounded. A reader of a pipe no
        // writer has opened yet sees neither bytes nor a hang-up until one comes.
        opened.Reset(RetryOnInterrupt(
            [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }));
        if (!opened.Valid()) {
            contents.error = OpenError(errno);
            return contents;
        }
        fd = opened.Get();
    }
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // The full bound starts again each round, so it limits silence and not the whole read:
        // with 5 seconds, a writer that sends a byte every 4 is never cut off.
        const int polled = RetryOnInterrupt([&] { return ::poll(&ready, 1, static_cast<int>(bound.count())); });
        if (polled == 0) {
            contents.bytes.clear();
            contents.error = FileError::ReadFailed;
            contents.timedOut = true;
            return contents;
        }
        const ssize_t count = RetryOnInterrupt([&] { return ::read(fd, buffer.data(), buffer.size()); });
        // Readiness is only a hint; when the read finds nothing after all, the wait starts over.
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (count < 0 || polled < 0) {
            contents.bytes.clear();
            contents.error = FileError::ReadFailed;
            return contents;
        }
        if (count == 0) {
            return contents;  // the writer has closed its end
        }
        // Checked before appending, so the collected bytes never pass the limit; exactly
        // `maxBytes` is still accepted.
        if (contents.bytes.size() + static_cast<std::size_t>(count) > maxBytes) {
            contents.bytes.clear();
            contents.error = FileError::TooLarge;
            return contents;
        }
        contents.bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

struct AppendFile::Backend {
    UniqueFd fd;
};

AppendFile::AppendFile() : m_backend(std::make_unique<Backend>()) {}

AppendFile::~AppendFile() = default;

FileError AppendFile::Open(const std::string& path)
{
    // With O_NONBLOCK a pipe that has no reader fails here instead of waiting for one; other
    // things that open but are not regular files are refused by the fstat below.
    m_backend->fd.Reset(RetryOnInterrupt(
        [&] { return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644); }));
    if (!m_backend->fd.Valid()) {
        return OpenError(errno);
    }
    struct stat info {};
    if (::fstat(m_backend->fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        m_backend->fd.Reset(-1);
        return FileError::NotARegularFile;
    }
    return FileError::None;
}

FileError AppendFile::Append(std::string_view line)
{
    if (!m_backend->fd.Valid()) {
        return FileError::WriteFailed;
    }
    // O_APPEND puts every write at the end as it is then; a line goes out whole unless the disk is full.
    while (!line.empty()) {
        const ssize_t count =
            RetryOnInterrupt([&] { return ::write(m_backend->fd.Get(), line.data(), line.size()); });
        if (count <= 0) {
            return FileError::WriteFailed;
        }
        // A write may take only part of the line; the rest goes out in the next round.
        line.remove_prefix(static_cast<std::size_t>(count));
    }
    // An empty line writes nothing but still syncs the file.
    return ::fsync(m_backend->fd.Get()) == 0 ? FileError::None : FileError::WriteFailed;
}

}  // namespace platform
