#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

/// The first IPv4 address of `host` (a name or a dotted address), in network byte order; empty when it does
/// not resolve. The socket library must be started (Windows).
std::optional<uint32_t> ResolveIpv4(const std::string& host);

}  // namespace platform
