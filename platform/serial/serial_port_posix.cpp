// POSIX backend of SerialPort: termios for the line settings, poll() for every wait, a wake-up pipe so that
// Close can end reads and writes in flight at once.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "platform/serial/port_holders.h"
#include "platform/files/posix_io.h"
#include "platform/serial/port_users.h"
#include "platform/serial/serial_port.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using posix::PollUntil;
using posix::RetryOnInterrupt;
using posix::UniqueFd;

// A failed write waits this long at most before it reports, so that a caller's retry loop never spins.
constexpr std::chrono::milliseconds kFailedWriteBackoff{100};

bool BaudToSpeed(uint32_t baudRate, speed_t& speed)
{
    struct Entry {
        uint32_t rate;
        speed_t speed;
    };
    static constexpr Entry kRates[] = {
        {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
        {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const auto& entry : kRates) {
        if (entry.rate == baudRate) {
            speed = entry.speed;
            return true;
        }
    }
    return false;
}

SerialOpenError ErrorFromErrno(int error)
{
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
        case ENOTDIR:
            return SerialOpenError::NotFound;
        case EBUSY:
        case EWOULDBLOCK:
            return SerialOpenError::Busy;
        case EACCES:
        case EPERM:
            return SerialOpenError::AccessDenied;
        default:
            return SerialOpenError::Other;
    }
}

// Errors with which the kernel reports a device that is no longer there: a USB adapter pulled out, a
// terminal hung up, the other end of a pseudo-terminal closed.
bool MeansGone(int error)
{
    return error == EIO || error == ENXIO || error == ENODEV;
}

// A hang-up or an error condition on the descriptor, asked without waiting.
bool HungUp(int fd)
{
    pollfd state{fd, 0, 0};
    return RetryOnInterrupt([&] { return ::poll(&state, 1, 0); }) > 0 &&
           (state.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool HangUpEvents(int revents)
{
    return revents > 0 && (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

struct SerialPort::Impl {
    std::mutex mutex;
    PortUsers users{mutex};
    UniqueFd fd;
    UniqueFd wakeRead;
    UniqueFd wakeWrite;
    std::string path;
    ReadTimeouts readTimeouts;
    std::chrono::milliseconds writeTimeout{1000};
    std::atomic<bool> lost{false};  // the device has gone; cleared when the port is opened or closed

    // Registers one reader or writer; -1 when the port is closed or closing.
    int BeginUse()
    {
        std::lock_guard lock(mutex);
        if (!users.Enter(fd.Valid())) {
            return -1;
        }
        return fd.Get();
    }

    void EndUse() { users.Leave(); }

    // Waits until `deadline` unless Close wakes us first.
    void WaitOut(Clock::time_point deadline) const
    {
        if (wakeRead.Valid()) {
            pollfd wake{wakeRead.Get(), POLLIN, 0};
            RetryOnInterrupt([&] { return ::poll(&wake, 1, posix::MillisecondsLeft(deadline)); });
        }
    }
};

SerialPort::SerialPort() : m_impl(std::make_unique<Impl>()) {}

SerialPort::~SerialPort()
{
    Close();
}

SerialOpenError SerialPort::Open(const std::string& path)
{
    Close();
    // Asked before opening: opening alone may already disturb the line (DTR) of the program that holds it.
    if (HeldOpenByAnotherProgram(path)) {
        return SerialOpenError::Busy;
    }
    UniqueFd fd(
        RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd.Valid()) {
        return ErrorFromErrno(errno);
    }
    if (!::isatty(fd.Get())) {
        return SerialOpenError::NotASerialPort;
    }
    // flock conflicts between two opens even inside one process, which is what exclusive use means here.
    if (RetryOnInterrupt([&] { return ::flock(fd.Get(), LOCK_EX | LOCK_NB); }) != 0) {
        return ErrorFromErrno(errno);
    }
    ::ioctl(fd.Get(), TIOCEXCL);  // keeps out programs that do not take the lock (not root, though)

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return SerialOpenError::Other;
    }
    std::lock_guard lock(m_impl->mutex);
    m_impl->wakeRead.Reset(pipeFds[0]);
    m_impl->wakeWrite.Reset(pipeFds[1]);
    m_impl->fd = std::move(fd);
    m_impl->path = path;
    m_impl->lost = false;
    return SerialOpenError::None;
}

bool SerialPort::IsOpen() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->fd.Valid() && !m_impl->users.Closing();
}

std::string SerialPort::Path() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->path;
}

bool SerialPort::Configure(uint32_t baudRate)
{
    speed_t speed{};
    if (!BaudToSpeed(baudRate, speed)) {
        return false;
    }
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->fd.Valid()) {
        return false;
    }
    termios tio{};
    if (::tcgetattr(m_impl->fd.Get(), &tio) != 0) {
        if (MeansGone(errno)) {
            m_impl->lost = true;
        }
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // Reads never block in the driver: every wait is a poll() with its own deadline.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) {
        return false;
    }
    return RetryOnInterrupt([&] { return ::tcsetattr(m_impl->fd.Get(), TCSANOW, &tio); }) == 0;
}

bool SerialPort::SetXonXoffInput(bool enabled)
{
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->fd.Valid()) {
        return false;
    }
    termios tio{};
    if (::tcgetattr(m_impl->fd.Get(), &tio) != 0) {
        if (MeansGone(errno)) {
            m_impl->lost = true;
        }
        return false;
    }
    if (enabled) {
        tio.c_iflag |= IXOFF;
    } else {
        tio.c_iflag &= ~static_cast<tcflag_t>(IXOFF);
    }
    return RetryOnInterrupt([&] { return ::tcsetattr(m_impl->fd.Get(), TCSANOW, &tio); }) == 0;
}

void SerialPort::SetReadTimeouts(const ReadTimeouts& timeouts)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->readTimeouts = timeouts;
}

void SerialPort::SetWriteTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->writeTimeout = std::max(timeout, std::chrono::milliseconds{1});
}

size_t SerialPort::ReadLine(uint8_t* buffer, size_t count)
{
    if (count == 0) {
        return 0;
    }
    ReadTimeouts timeouts;
    {
        std::lock_guard lock(m_impl->mutex);
        timeouts = m_impl->readTimeouts;
    }
    const int fd = m_impl->BeginUse();
    if (fd < 0) {
        return 0;
    }
    const auto start = Clock::now();
    const std::chrono::milliseconds total{uint64_t{timeouts.totalMultiplierMs} * count +
                                          timeouts.totalConstantMs};
    const std::chrono::milliseconds interval{timeouts.intervalMs};
    // Without a total time-out the interval also bounds the wait for the first byte.
    const auto firstDeadline = start + (total.count() > 0 ? total : interval);
    if (m_impl->lost) {
        // Known to be gone: a caller that reads on regardless gets silence, so that its loop does not spin.
        m_impl->WaitOut(firstDeadline);
        m_impl->EndUse();
        return 0;
    }
    const bool pollOnly = total.count() == 0 && interval.count() == 0;

    size_t got = 0;
    bool failed = false;
    bool lost = false;
    auto lastByte = start;
    while (got < count) {
        auto deadline = firstDeadline;
        if (got > 0 && interval.count() > 0) {
            deadline = total.count() > 0 ? std::min(deadline, lastByte + interval) : lastByte + interval;
        }
        const int revents = pollOnly ? POLLIN : PollUntil(fd, POLLIN, deadline, m_impl->wakeRead.Get());
        if (revents == 0 || revents == -2) {
            break;  // time-out, or Close wants the port
        }
        if (revents < 0 || (revents & POLLIN) == 0) {
            failed = true;
            lost = HangUpEvents(revents);  // POLLHUP/POLLERR without data: the device has gone
            break;
        }
        const ssize_t n = RetryOnInterrupt([&] { return ::read(fd, buffer + got, count - got); });
        if (n > 0) {
            got += static_cast<size_t>(n);
            lastByte = Clock::now();
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (pollOnly) {
                break;
            }
        } else if (n == 0 && pollOnly) {
            lost = HungUp(fd);  // in raw mode an idle line also reads as 0 bytes; a hang-up says which
            break;
        } else {
            failed = true;
            // EIO, or a read of 0 bytes at once while the descriptor is hung up: the device has gone
            lost = (n < 0 && MeansGone(errno)) || HungUp(fd);
            break;
        }
    }
    if (lost) {
        m_impl->lost = true;  // no waiting: a hang-up is not a quiet line
    } else if (failed && got == 0) {
        m_impl->WaitOut(firstDeadline);  // behave like a silent line instead of returning at once
    }
    m_impl->EndUse();
    return got;
}

size_t SerialPort::WriteLine(const uint8_t* data, size_t count)
{
    if (m_impl->lost) {
        return 0;
    }
    std::chrono::milliseconds timeout;
    {
        std::lock_guard lock(m_impl->mutex);
        timeout = m_impl->writeTimeout;
    }
    const int fd = m_impl->BeginUse();
    if (fd < 0) {
        return 0;
    }
    const auto start = Clock::now();
    const auto deadline = start + timeout;
    size_t written = 0;
    while (written < count) {
        const ssize_t n = RetryOnInterrupt([&] { return ::write(fd, data + written, count - written); });
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        bool gone = false;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int revents = PollUntil(fd, POLLOUT, deadline, m_impl->wakeRead.Get());
            if (revents > 0 && (revents & POLLOUT) != 0) {
                continue;
            }
            if (revents == 0 || revents == -2) {
                break;
            }
            gone = HangUpEvents(revents);
        } else {
            gone = (n < 0 && MeansGone(errno)) || HungUp(fd);
        }
        if (gone) {
            m_impl->lost = true;  // reported at once: the caller learns that the device has gone
            break;
        }
        // Some other failure: report after a short pause so that a writing loop does not spin.
        m_impl->WaitOut(std::min(deadline, start + kFailedWriteBackoff));
        break;
    }
    m_impl->EndUse();
    return written;
}

bool SerialPort::Lost() const
{
    return m_impl->lost;
}

bool SerialPort::CheckPresent()
{
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->fd.Valid() || m_impl->lost) {
        return false;
    }
    if (HungUp(m_impl->fd.Get())) {
        m_impl->lost = true;
        return false;
    }
    return true;
}

void SerialPort::Close()
{
    Impl& impl = *m_impl;
    impl.users.Close([&] { return impl.fd.Valid(); },
                     [&] {
                         const char wake = 1;
                         [[maybe_unused]] const ssize_t ignored = ::write(impl.wakeWrite.Get(), &wake, 1);
                     },
                     [&] {
                         ::ioctl(impl.fd.Get(), TIOCNXCL);
                         impl.fd.Reset();
                         impl.wakeRead.Reset();
                         impl.wakeWrite.Reset();
                         impl.path.clear();
                         impl.lost = false;
                     });
}

}  // namespace platform
