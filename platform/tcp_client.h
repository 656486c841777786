#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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

const char* ToString(TcpSetupResult result);

struct TcpReceiveResult {
    enum class Kind { Data, Closed, TimedOut, Failed };
    Kind kind = Kind::Failed;
    size_t count = 0;  ///< bytes received when kind is Data (at least 1)
};

/// An IPv4 address and port, both in host byte order.
struct Ipv4Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

/// The system's host-name look-up (a dotted address resolves to itself); the first IPv4 address counts.
/// Nothing when the name does not resolve. May take as long as the system's resolver takes.
std::optional<Ipv4Endpoint> ResolveIpv4(const std::string& host, uint16_t port);

/// One IPv4 TCP client connection. Not shared between threads.
class TcpClient {
public:
    TcpClient();
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    /// Starts the socket library, resolves `host` (a name or a dotted IPv4 address; the first address counts)
    /// and connects within `connectTimeout`.
    TcpSetupResult Connect(const std::string& host, uint16_t port, std::chrono::milliseconds connectTimeout);
    /// Connects to an address already looked up, within `connectTimeout`.
    TcpSetupResult ConnectTo(const Ipv4Endpoint& endpoint, std::chrono::milliseconds connectTimeout);
    bool IsOpen() const;

    /// Sends the whole buffer; false when the connection failed or `timeout` passed first.
    bool SendAll(const void* data, size_t size, std::chrono::milliseconds timeout);
    /// One receive of at most `capacity` bytes, waiting at most `timeout`.
    TcpReceiveResult Receive(void* buffer, size_t capacity, std::chrono::milliseconds timeout);

    /// Shuts down the sending side and closes the socket (the socket library stays up). Harmless when closed.
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
