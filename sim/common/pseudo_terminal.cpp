/*
 * Creates a raw pseudo-terminal pair and moves bytes through its master end under a time limit.
 * PlugIn builds the pair and switches the master to non-blocking, which the two transfer methods
 * rely on: each tries its system call first and turns to PollUntil only when no byte moved. The
 * deadline is fixed once at entry, so repeated attempts share one time budget.
 */
#include "sim/common/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace sim {

using Clock = std::chrono::steady_clock;
using platform::posix::PollUntil;
using platform::posix::RetryOnInterrupt;

PseudoTerminal::PseudoTerminal()
{
    PlugIn();
}

void PseudoTerminal::Unplug()
{
    m_slaveKeeper.Reset();
    m_master.Reset();
}

void PseudoTerminal::PlugIn()
{
    // The old pair goes first, so when a step below throws, the previous terminal is gone and is
    // not kept as a fallback.
    Unplug();
    m_master.Reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!m_master.Valid() || ::grantpt(m_master.Get()) != 0 || ::unlockpt(m_master.Get()) != 0) {
        throw std::runtime_error("no pseudo-terminal available");
    }
    char name[128] = {};
    if (::ptsname_r(m_master.Get(), name, sizeof name) != 0) {
        throw std::runtime_error("pseudo-terminal has no name");
    }
    m_slavePath = name;
    m_slaveKeeper.Reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    termios tio{};
    if (::tcgetattr(m_master.Get(), &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_master.Get(), TCSANOW, &tio);
    }
    ::fcntl(m_master.Get(), F_SETFL, ::fcntl(m_master.Get(), F_GETFL) | O_NONBLOCK);
}

std::vector<uint8_t> PseudoTerminal::ReadSome(std::chrono::milliseconds timeout, size_t max)
{
    std::vector<uint8_t> bytes(max);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const ssize_t n =
            RetryOnInterrupt([&] { return ::read(m_master.Get(), bytes.data(), bytes.size()); });
        if (n > 0) {
            bytes.resize(static_cast<size_t>(n));
            return bytes;
        }
        // On Linux a master reports EIO while no process has the slave open. That state can end,
        // so it is waited out like an empty line; other errors give up at once.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EIO) {
            return {};
        }
        const int revents = PollUntil(m_master.Get(), POLLIN, deadline);
        if (revents == 0 || revents < 0) {
            return {};
        }
        if ((revents & POLLIN) == 0) {
            // Hung up while nobody holds the slave: wait a moment instead of spinning.
            PollUntil(-1, 0, std::min(deadline, Clock::now() + std::chrono::milliseconds(5)));
        }
    }
}

size_t PseudoTerminal::Write(const std::vector<uint8_t>& bytes, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = RetryOnInterrupt(
            [&] { return ::write(m_master.Get(), bytes.data() + written, bytes.size() - written); });
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            break;
        }
        // Time-out and poll failure both end the loop, and the count returned then covers only the
        // bytes accepted so far.
        if (PollUntil(m_master.Get(), POLLOUT, deadline) <= 0) {
            break;
        }
    }
    return written;
}

size_t PseudoTerminal::Write(const std::string& text, std::chrono::milliseconds timeout)
{
    return Write(std::vector<uint8_t>(text.begin(), text.end()), timeout);
}

}  // namespace sim
