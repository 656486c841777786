#include "platform/serial/port_access.h"

namespace platform {

PortAccess PortAccessFromMode(unsigned /*mode*/, const std::string& /*owner*/, const std::string& /*group*/)
{
    return {};
}

// COM ports have no owning group; their access is not granted by membership.
PortAccess DescribePortAccess(const std::string& /*path*/)
{
    return {};
}

}  // namespace platform
