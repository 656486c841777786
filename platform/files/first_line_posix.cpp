#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/first_line.h"
#include "platform/files/posix_io.h"

namespace platform {

FirstLine ReadFirstLine(const std::string& path, std::size_t maxBytes, std::chrono::milliseconds pipeTimeout,
                        std::chrono::milliseconds pollStep, const std::function<bool()>& stopped)
{
    using Outcome = FirstLine::Outcome;
    // not blocking in open: a named pipe without a writer would hold it without a bound
    posix::UniqueFd file(
        posix::RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
    struct stat info {};
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0 ||
        !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
        return {};
    }
    const bool pipe = S_ISFIFO(info.st_mode);
    const auto deadline = std::chrono::steady_clock::now() + pipeTimeout;
    std::string line(maxBytes, '\0');
    size_t got = 0;
    while (got < line.size()) {
        const ssize_t n = posix::RetryOnInterrupt(
            [&] { return ::read(file.Get(), line.data() + got, line.size() - got); });
        if (n > 0) {
            got += static_cast<size_t>(n);
            if (pipe && std::memchr(line.data(), '\n', got) != nullptr) {
                break;  // the rest of a pipe is no business of ours
            }
            continue;
        }
        if (n == 0 && (!pipe || got > 0)) {
            break;  // the end of the file, or of the pipe after its bytes
        }
        // A named pipe that no one has opened for writing yet reads as empty: wait for its writer too.
        if (n < 0 && (!pipe || (errno != EAGAIN && errno != EWOULDBLOCK))) {
            return {};
        }
        if (stopped && stopped()) {
            return {Outcome::Interrupted, {}};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return {Outcome::SilentPipe, {}};
        }
        const auto step = std::min(deadline, std::chrono::steady_clock::now() + pollStep);
        const int revents = posix::PollUntil(file.Get(), POLLIN, step);
        if (revents < 0 && errno != EINTR) {
            return {};
        }
        if (revents > 0 && (revents & POLLHUP) != 0 && (revents & POLLIN) == 0) {
            break;  // its writer closed it without a byte
        }
    }
    line.resize(got);
    if (const size_t end = line.find('\n'); end != std::string::npos) {
        line.resize(end);
    }
    return {Outcome::Line, std::move(line)};
}

}  // namespace platform
