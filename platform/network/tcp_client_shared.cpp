// What both TCP backends share: the texts of the set-up results, the host-name look-up and the socket
// addresses (getaddrinfo and sockaddr are the same on both systems; only their headers differ), Connect,
// which looks up and then connects, and the wire observer around sending and receiving.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstring>

#include "platform/network/socket_address.h"
#include "platform/network/socket_library.h"
#include "platform/network/tcp_client.h"

namespace platform {

const char* ToString(TcpSetupResult result)
{
    switch (result) {
        case TcpSetupResult::Ok:
            return "connected";
        case TcpSetupResult::LibraryStartFailed:
            return "socket library did not start";
        case TcpSetupResult::SocketFailed:
            return "no socket could be created";
        case TcpSetupResult::ResolveFailed:
            return "host did not resolve";
        case TcpSetupResult::ConnectFailed:
            return "connection failed";
    }
    return "unknown result";
}

Endpoint Endpoint::Ipv4(uint32_t address, uint16_t port)
{
    Endpoint endpoint;
    endpoint.family = Family::Ipv4;
    const uint32_t network = htonl(address);
    std::memcpy(endpoint.address.data(), &network, sizeof network);
    endpoint.port = port;
    return endpoint;
}

int SocketFamily(const Endpoint& endpoint)
{
    return endpoint.family == Endpoint::Family::Ipv6 ? AF_INET6 : AF_INET;
}

int ToSocketAddress(const Endpoint& endpoint, sockaddr_storage& address)
{
    std::memset(&address, 0, sizeof address);
    if (endpoint.family == Endpoint::Family::Ipv6) {
        sockaddr_in6 six{};
        six.sin6_family = AF_INET6;
        std::memcpy(&six.sin6_addr, endpoint.address.data(), sizeof six.sin6_addr);
        six.sin6_scope_id = endpoint.scopeId;
        six.sin6_port = htons(endpoint.port);
        std::memcpy(&address, &six, sizeof six);
        return static_cast<int>(sizeof six);
    }
    sockaddr_in four{};
    four.sin_family = AF_INET;
    std::memcpy(&four.sin_addr, endpoint.address.data(), sizeof four.sin_addr);
    four.sin_port = htons(endpoint.port);
    std::memcpy(&address, &four, sizeof four);
    return static_cast<int>(sizeof four);
}

std::optional<Endpoint> ResolveHost(const std::string& host, uint16_t port)
{
    if (host.empty() || !SocketLibraryStarted()) {
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
        return std::nullopt;
    }
    // IPv4 first: a name that has both kinds keeps reaching the device the way it always did
    const addrinfo* chosen = nullptr;
    for (const addrinfo* entry = result; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            chosen = entry;
            break;
        }
        if (chosen == nullptr && entry->ai_family == AF_INET6 && entry->ai_addrlen >= sizeof(sockaddr_in6)) {
            chosen = entry;
        }
    }
    std::optional<Endpoint> endpoint;
    if (chosen != nullptr && chosen->ai_family == AF_INET) {
        sockaddr_in four{};
        std::memcpy(&four, chosen->ai_addr, sizeof four);
        endpoint = Endpoint::Ipv4(ntohl(four.sin_addr.s_addr), port);
    } else if (chosen != nullptr) {
        sockaddr_in6 six{};
        std::memcpy(&six, chosen->ai_addr, sizeof six);
        endpoint = Endpoint{};
        endpoint->family = Endpoint::Family::Ipv6;
        std::memcpy(endpoint->address.data(), &six.sin6_addr, sizeof six.sin6_addr);
        endpoint->scopeId = six.sin6_scope_id;
        endpoint->port = port;
    }
    ::freeaddrinfo(result);
    return endpoint;
}

TcpSetupResult TcpClient::Connect(const std::string& host, uint16_t port,
                                  std::chrono::milliseconds connectTimeout)
{
    Close();
    if (!SocketLibraryStarted()) {
        return TcpSetupResult::LibraryStartFailed;
    }
    const std::optional<Endpoint> endpoint = ResolveHost(host, port);
    if (!endpoint) {
        return TcpSetupResult::ResolveFailed;
    }
    return ConnectTo(*endpoint, connectTimeout);
}

bool TcpClient::SendAll(const void* data, size_t size, std::chrono::milliseconds timeout)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t sent = 0;
    const bool done = SendOnSocket(bytes, size, timeout, sent);
    if (sent > 0 && m_observer) {
        m_observer(true, bytes, sent);
    }
    return done;
}

TcpReceiveResult TcpClient::Receive(void* buffer, size_t capacity, std::chrono::milliseconds timeout)
{
    const TcpReceiveResult result = ReceiveOnSocket(buffer, capacity, timeout);
    if (result.kind == TcpReceiveResult::Kind::Data && m_observer) {
        m_observer(false, static_cast<const uint8_t*>(buffer), result.count);
    }
    return result;
}

}  // namespace platform
