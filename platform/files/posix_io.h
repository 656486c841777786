#pragma once

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <utility>

namespace platform::posix {

/// Owns one file descriptor; closes it on every way out.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            Reset(std::exchange(other.m_fd, -1));
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    int Release() { return std::exchange(m_fd, -1); }
    void Reset(int fd = -1);

private:
    int m_fd = -1;
};

/// Runs a system call again while it fails with EINTR.
template <typename Call>
auto RetryOnInterrupt(Call&& call)
{
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR) {
            return result;
        }
    }
}

/// Milliseconds left until `deadline` (0 when past), clamped for poll().
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline);

/// poll() on one descriptor for `events` until `deadline`; returns the revents, 0 on time-out, -1 on error.
/// With `wakeFd` >= 0 a readable wakeFd ends the wait early and returns -2.
int PollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline, int wakeFd = -1);

}  // namespace platform::posix
