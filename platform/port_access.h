#pragma once

#include <string>

namespace platform {

/// The name of the group that owns the device `path`, for telling a user who may not open it whom to ask;
/// empty where the system has no such notion or the group is unknown.
std::string PortOwnerGroup(const std::string& path);

}  // namespace platform
