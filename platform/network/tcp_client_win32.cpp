// Windows backend of TcpClient on Winsock 2.2. As on POSIX the socket stays non-blocking underneath so that
// every wait is a select() with a deadline; towards the caller each operation is one blocking call with a
// bound.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/network/socket_address.h"
#include "platform/network/socket_library.h"
#include "platform/network/tcp_client.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

/// Owns one socket; closes it on every way out.
class UniqueSocket {
public:
    UniqueSocket() = default;
    explicit UniqueSocket(SOCKET socket) : m_socket(socket) {}
    ~UniqueSocket() { Reset(); }
    UniqueSocket(UniqueSocket&& other) noexcept : m_socket(std::exchange(other.m_socket, INVALID_SOCKET)) {}
    UniqueSocket& operator=(UniqueSocket&& other) noexcept
    {
        if (this != &other) {
            Reset(std::exchange(other.m_socket, INVALID_SOCKET));
        }
        return *this;
    }
    UniqueSocket(const UniqueSocket&) = delete;
    UniqueSocket& operator=(const UniqueSocket&) = delete;

    SOCKET Get() const { return m_socket; }
    bool Valid() const { return m_socket != INVALID_SOCKET; }
    void Reset(SOCKET socket = INVALID_SOCKET)
    {
        if (Valid()) {
            ::closesocket(m_socket);
        }
        m_socket = socket;
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
};

enum class Wait { Ready, TimedOut, Failed };
enum class Until { Readable, Writable, Connected };

// select() on one socket until `deadline`. A failed connect shows in the except set, not as writable.
Wait WaitUntil(SOCKET socket, Until until, Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now());
    const long long micros = left.count() < 0 ? 0 : left.count();
    timeval timeout{};
    timeout.tv_sec = static_cast<long>(std::min<long long>(micros / 1000000, LONG_MAX));
    timeout.tv_usec = static_cast<long>(micros % 1000000);
    fd_set ready{};
    fd_set failed{};
    ready.fd_count = 1;
    ready.fd_array[0] = socket;
    failed.fd_array[0] = socket;
    const bool connecting = until == Until::Connected;
    failed.fd_count = connecting ? 1 : 0;
    const int count = ::select(0, until == Until::Readable ? &ready : nullptr,
                               until == Until::Readable ? nullptr : &ready, &failed, &timeout);
    if (count == 0) {
        return Wait::TimedOut;
    }
    if (count < 0 || failed.fd_count != 0) {
        return Wait::Failed;
    }
    return Wait::Ready;
}

ConnectFailure FailureOf(int error)
{
    switch (error) {
        case WSAECONNREFUSED:
            return ConnectFailure::Refused;
        case WSAENETUNREACH:
        case WSAEHOSTUNREACH:
        case WSAENETDOWN:
        case WSAEHOSTDOWN:
            return ConnectFailure::Unreachable;
        case WSAETIMEDOUT:
            return ConnectFailure::TimedOut;
        default:
            return ConnectFailure::Other;
    }
}

int ClampToInt(size_t size)
{
    return size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

}  // namespace

// Winsock is started once for the process and stays up until it ends: no Close of one client can pull it
// from under another, and a look-up needs it before any client exists.
bool SocketLibraryStarted()
{
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

struct TcpClient::Impl {
    UniqueSocket socket;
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
    if (!SocketLibraryStarted()) {
        return TcpSetupResult::LibraryStartFailed;
    }
    UniqueSocket sock(::socket(SocketFamily(endpoint), SOCK_STREAM, IPPROTO_TCP));
    if (!sock.Valid()) {
        return TcpSetupResult::SocketFailed;
    }
    u_long nonBlocking = 1;
    if (::ioctlsocket(sock.Get(), FIONBIO, &nonBlocking) != 0) {
        return TcpSetupResult::SocketFailed;
    }
    sockaddr_storage address{};
    const int length = ToSocketAddress(endpoint, address);
    const auto deadline = Clock::now() + connectTimeout;
    if (::connect(sock.Get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int started = ::WSAGetLastError();
        if (started != WSAEWOULDBLOCK) {
            m_connectFailure = FailureOf(started);
            return TcpSetupResult::ConnectFailed;
        }
        // a refused connect shows in the except set; SO_ERROR then says why
        Wait wait = Wait::TimedOut;
        for (;;) {
            wait = WaitUntil(sock.Get(), Until::Connected, std::min(deadline, Clock::now() + watch.slice));
            if (wait != Wait::TimedOut) {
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
        int errorLength = sizeof error;
        const bool known = ::getsockopt(sock.Get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                                        &errorLength) == 0;
        if (wait != Wait::Ready || !known || error != 0) {
            m_connectFailure = known && error != 0 ? FailureOf(error) : ConnectFailure::Other;
            return TcpSetupResult::ConnectFailed;
        }
    }
    // Pages are small and strictly alternate with acknowledgements: send each at once.
    const BOOL noDelay = TRUE;
    ::setsockopt(sock.Get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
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
    const auto* bytes = reinterpret_cast<const char*>(data);
    while (sent < size) {
        const int n = ::send(m_impl->socket.Get(), bytes + sent, ClampToInt(size - sent), 0);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK &&
            WaitUntil(m_impl->socket.Get(), Until::Writable, deadline) == Wait::Ready) {
            continue;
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
        const int n = ::recv(m_impl->socket.Get(), static_cast<char*>(buffer), ClampToInt(capacity), 0);
        if (n > 0) {
            return {TcpReceiveResult::Kind::Data, static_cast<size_t>(n)};
        }
        if (n == 0) {
            return {TcpReceiveResult::Kind::Closed, 0};
        }
        if (::WSAGetLastError() != WSAEWOULDBLOCK) {
            return {TcpReceiveResult::Kind::Failed, 0};
        }
        switch (WaitUntil(m_impl->socket.Get(), Until::Readable, deadline)) {
            case Wait::TimedOut:
                return {TcpReceiveResult::Kind::TimedOut, 0};
            case Wait::Failed:
                return {TcpReceiveResult::Kind::Failed, 0};
            case Wait::Ready:
                break;  // readable or closed: the next recv says which
        }
    }
}

void TcpClient::Close()
{
    if (m_impl->socket.Valid()) {
        ::shutdown(m_impl->socket.Get(), SD_SEND);
        m_impl->socket.Reset();
    }
}

}  // namespace platform
