#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

/// Set-up failures, numbered as the network tool reports them.
enum class TcpSetupResult {
    Ok = 0,
    LibraryStartFailed = 1,  ///< the socket library did not start (Windows only)
    SocketFailed = 2,        ///< no socket could be created
    ResolveFailed = 3,       ///< the host name or address did not resolve
    ConnectFailed = 4,       ///< refused, unreachable or no answer within the connect time-out
};

/// Why a connect ended in ConnectFailed.
enum class ConnectFailure {
    None,
    Refused,      ///< nothing listens on that port
    Unreachable,  ///< no route to the network or the host
    TimedOut,     ///< no answer within the connect time-out
    Stopped,      ///< the caller's stop check asked to give up; the attempt was closed
    Other,
};

/// What a connect does while it waits: every `slice` it asks `stopRequested` (when set), and gives up at
/// once on true.
struct ConnectWatch {
    std::function<bool()> stopRequested;
    std::chrono::milliseconds slice{15};
};

const char* ToString(TcpSetupResult result);

struct TcpReceiveResult {
    enum class Kind { Data, Closed, TimedOut, Failed };
    Kind kind = Kind::Failed;
    size_t count = 0;  ///< bytes received when kind is Data (at least 1)
};

/// A resolved IPv4 or IPv6 address and a port (host byte order).
struct Endpoint {
    enum class Family { Ipv4, Ipv6 };
    Family family = Family::Ipv4;
    /// Network byte order; an IPv4 address takes the first four bytes.
    std::array<uint8_t, 16> address{};
    /// The interface of an IPv6 link-local address; 0 otherwise.
    uint32_t scopeId = 0;
    uint16_t port = 0;

    /// An IPv4 address given in host byte order.
    static Endpoint Ipv4(uint32_t address, uint16_t port);
};

/// The system's host-name look-up (an address literal resolves to itself, an IPv6 one such as "::1" too).
/// The first IPv4 address counts, the first IPv6 address only for a name without any IPv4 address. Nothing
/// when the name does not resolve. May take as long as the system's resolver takes.
std::optional<Endpoint> ResolveHost(const std::string& host, uint16_t port);

/// One TCP client connection over IPv4 or IPv6. Not shared between threads.
class TcpClient {
public:
    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    /// Starts the socket library, resolves `host` (a name or an address literal; see ResolveHost) and
    /// connects within `connectTimeout`.
    TcpSetupResult Connect(const std::string& host, uint16_t port, std::chrono::milliseconds connectTimeout);
    /// Connects to an address already looked up, within `connectTimeout`; with a `watch` that asks to stop,
    /// ends within one slice with ConnectFailed and LastConnectFailure() Stopped.
    TcpSetupResult ConnectTo(const Endpoint& endpoint, std::chrono::milliseconds connectTimeout,
                             const ConnectWatch& watch = {});
    /// Why the last ConnectTo failed to connect; None after a success or a set-up failure.
    ConnectFailure LastConnectFailure() const { return m_connectFailure; }
    bool IsOpen() const;

    /// Sends the whole buffer; false when the connection failed or `timeout` passed first.
    bool SendAll(const void* data, size_t size, std::chrono::milliseconds timeout);
    /// One receive of at most `capacity` bytes, waiting at most `timeout`.
    TcpReceiveResult Receive(void* buffer, size_t capacity, std::chrono::milliseconds timeout);

    /// Shuts down the sending side and closes the socket (the socket library stays up). Harmless when closed.
    void Close();

    /// Sees every byte that went out (`sent`) or came in, after the send or receive that moved it, on the
    /// thread that called it; a send that failed part-way shows what did go out. Stays across connections.
    using WireObserver = std::function<void(bool sent, const uint8_t* data, size_t count)>;
    void SetWireObserver(WireObserver observer) { m_observer = std::move(observer); }

private:
    /// The system's part of SendAll: sends until done, failed or past `timeout`; `sent` counts what went out.
    bool SendOnSocket(const uint8_t* data, size_t size, std::chrono::milliseconds timeout, size_t& sent);
    /// The system's part of Receive.
    TcpReceiveResult ReceiveOnSocket(void* buffer, size_t capacity, std::chrono::milliseconds timeout);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    WireObserver m_observer;
    ConnectFailure m_connectFailure = ConnectFailure::None;
};

}  // namespace platform
