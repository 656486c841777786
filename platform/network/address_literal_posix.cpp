#include <arpa/inet.h>

#include "platform/network/address_literal.h"

namespace platform {

bool IsIpv6Literal(const std::string& text)
{
    in6_addr parsed{};
    return ::inet_pton(AF_INET6, text.c_str(), &parsed) == 1;
}

}  // namespace platform
