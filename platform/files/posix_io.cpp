#include "platform/files/posix_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform::posix {

void UniqueFd::Reset(int fd)
{
    if (m_fd >= 0) {
        ::close(m_fd);  // never retried: on Linux the descriptor is gone even after EINTR
    }
    m_fd = fd;
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
        return 0;
    }
    // Round up so that a wait never ends just before its deadline and spins once more.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

int PollUntil(int fd, short events, std::chrono::steady_clock::time_point deadline, int wakeFd)
{
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const nfds_t count = wakeFd >= 0 ? 2 : 1;
        const int ready = ::poll(fds, count, MillisecondsLeft(deadline));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (ready == 0) {
            return 0;
        }
        if (count == 2 && fds[1].revents != 0) {
            return -2;
        }
        return fds[0].revents;
    }
}

}  // namespace platform::posix
