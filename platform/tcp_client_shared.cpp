// What both TCP backends share: the texts of the set-up results, the host-name look-up (getaddrinfo is the
// same call on both systems; only its header differs) and Connect, which looks up and then connects.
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

#include "platform/socket_library.h"
#include "platform/tcp_client.h"

namespace platform {

// The texts are string literals, so the pointer stays valid and must not be freed. A value outside
// the enumeration falls through to the last return.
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

std::optional<Ipv4Endpoint> ResolveIpv4(const std::string& host, uint16_t port)
{
    if (host.empty() || !SocketLibraryStarted()) {
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
        return std::nullopt;
    }
    sockaddr_in address{};
    std::memcpy(&address, result->ai_addr, sizeof address);
    ::freeaddrinfo(result);
    return Ipv4Endpoint{ntohl(address.sin_addr.s_addr), port};
}

TcpSetupResult TcpClient::Connect(const std::string& host, uint16_t port,
                                  std::chrono::milliseconds connectTimeout)
{
    Close();
    if (!SocketLibraryStarted()) {
        return TcpSetupResult::LibraryStartFailed;
    }
    const std::optional<Ipv4Endpoint> endpoint = ResolveIpv4(host, port);
    if (!endpoint) {
        return TcpSetupResult::ResolveFailed;
    }
    return ConnectTo(*endpoint, connectTimeout);
}

}  // namespace platform
