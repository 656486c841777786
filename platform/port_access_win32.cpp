#include "platform/port_access.h"

namespace platform {

// COM ports have no owning group; their access is not granted by membership.
std::string PortOwnerGroup(const std::string& /*path*/)
{
    return {};
}

}  // namespace platform
