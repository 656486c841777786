// POSIX backend of TcpClient. The socket stays non-blocking underneath so that every wait is a poll() with a
// deadline; towards the caller each operation still behaves as one blocking call with a bound.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/posix_io.h"
#include "platform/network/socket_address.h"
#include "platform/network/socket_library.h"
#include "platform/network/tcp_client.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using posix::PollUntil;
using posix::RetryOnInterrupt;

ConnectFailure FailureOf(int error)
{
    switch (error) {
        case ECONNREFUSED:
            return ConnectFailure::Refused;
        case ENETUNREACH:
        case EHOSTUNREACH:
        case ENETDOWN:
        case EHOSTDOWN:
            return ConnectFailure::Unreachable;
        case ETIMEDOUT:
            return ConnectFailure::TimedOut;
        default:
            return ConnectFailure::Other;
    }
}

}  // namespace

bool SocketLibraryStarted()
{
    return true;  // POSIX sockets need no library start
}

struct TcpClient::Impl {
    posix::UniqueFd socket;
};

TcpClient::TcpClient() : m_impl(std::make_unique<Impl>()) {}

TcpClient::~TcpClient()
{
    Close();
}

TcpSetupResult TcpClient::ConnectTo(const Endpoint& endpoint, std::chrono::milliseconds connectTimeout,
                                     const ConnectWatch& watch)
{
    Close();
    m_connectFailure = ConnectFailure::None;
    posix::UniqueFd sock(
        ::socket(SocketFamily(endpoint), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (!sock.Valid()) {
        return TcpSetupResult::SocketFailed;
    }
    sockaddr_storage address{};
    const auto length = static_cast<socklen_t>(ToSocketAddress(endpoint, address));
    const auto deadline = Clock::now() + connectTimeout;
    if (::connect(sock.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            m_connectFailure = FailureOf(errno);
            return TcpSetupResult::ConnectFailed;
        }
        int revents = 0;
        for (;;) {
            revents = PollUntil(sock.Get(), POLLOUT, std::min(deadline, Clock::now() + watch.slice));
            if (revents != 0) {
                break;
            }
            if (Clock::now() >= deadline) {
                m_connectFailure = ConnectFailure::TimedOut;
                return TcpSetupResult::ConnectFailed;
            }
            if (watch.stopRequested && watch.stopRequested()) {
                m_connectFailure = ConnectFailure::Stopped;
                return TcpSetupResult::ConnectFailed;  // the attempt's socket closes on the way out
            }
        }
        int error = 0;
        socklen_t errorLength = sizeof error;
        if (revents < 0 || ::getsockopt(sock.Get(), SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 ||
            error != 0) {
            m_connectFailure = revents < 0 ? ConnectFailure::Other : FailureOf(error);
            return TcpSetupResult::ConnectFailed;
        }
    }
    // Pages are small and strictly alternate with acknowledgements: send each at once.
    const int noDelay = 1;
    ::setsockopt(sock.Get(), IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    m_impl->socket = std::move(sock);
    return TcpSetupResult::Ok;
}

bool TcpClient::IsOpen() const
{
    return m_impl->socket.Valid();
}

bool TcpClient::SendOnSocket(const uint8_t* data, size_t size, std::chrono::milliseconds timeout,
                             size_t& sent)
{
    sent = 0;
    if (!m_impl->socket.Valid()) {
        return false;
    }
    const auto deadline = Clock::now() + timeout;
    const uint8_t* bytes = data;
    while (sent < size) {
        const ssize_t n = RetryOnInterrupt(
            [&] { return ::send(m_impl->socket.Get(), bytes + sent, size - sent, MSG_NOSIGNAL); });
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int revents = PollUntil(m_impl->socket.Get(), POLLOUT, deadline);
            if (revents > 0 && (revents & POLLOUT) != 0) {
                continue;
            }
        }
        return false;
    }
    return true;
}

TcpReceiveResult TcpClient::ReceiveOnSocket(void* buffer, size_t capacity,
                                            std::chrono::milliseconds timeout)
{
    if (!m_impl->socket.Valid() || capacity == 0) {
        return {TcpReceiveResult::Kind::Failed, 0};
    }
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const ssize_t n = RetryOnInterrupt([&] { return ::recv(m_impl->socket.Get(), buffer, capacity, 0); });
        if (n > 0) {
            return {TcpReceiveResult::Kind::Data, static_cast<size_t>(n)};
        }
        if (n == 0) {
            return {TcpReceiveResult::Kind::Closed, 0};
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return {TcpReceiveResult::Kind::Failed, 0};
        }
        const int revents = PollUntil(m_impl->socket.Get(), POLLIN, deadline);
        if (revents == 0) {
            return {TcpReceiveResult::Kind::TimedOut, 0};
        }
        if (revents < 0) {
            return {TcpReceiveResult::Kind::Failed, 0};
        }
        // Readable, hung up or in error: the next recv says which.
    }
}

void TcpClient::Close()
{
    if (m_impl->socket.Valid()) {
        ::shutdown(m_impl->socket.Get(), SHUT_WR);
        m_impl->socket.Reset();
    }
}

}  // namespace platform
