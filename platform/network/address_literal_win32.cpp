#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/network/address_literal.h"
#include "platform/text/windows_text.h"

namespace platform {

bool IsIpv6Literal(const std::string& text)
{
    // parsing needs no started socket library
    IN6_ADDR parsed{};
    return InetPtonW(AF_INET6, win32::Wide(text).c_str(), &parsed) == 1;
}

}  // namespace platform
