// getaddrinfo is the same call on both systems; only its header differs.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstring>

#include "platform/resolve_ipv4.h"

namespace platform {

std::optional<uint32_t> ResolveIpv4(const std::string& host)
{
    addrinfo hints{};
    // Asks for IPv4 stream addresses only, so that the first result is usable and no address
    // repeats for each socket type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* result = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
        return std::nullopt;
    }
    sockaddr_in address{};
    const bool ipv4 = result->ai_family == AF_INET && result->ai_addrlen >= sizeof address;
    if (ipv4) {
        // Copied out because the list is freed before the return.
        std::memcpy(&address, result->ai_addr, sizeof address);
    }
    ::freeaddrinfo(result);
    return ipv4 ? std::optional<uint32_t>(address.sin_addr.s_addr) : std::nullopt;
}

}  // namespace platform
