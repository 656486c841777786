#pragma once

#include <string>

namespace platform {

/// Whether `text` is an IPv6 address written as the system's own parser takes it (without a zone).
bool IsIpv6Literal(const std::string& text);

}  // namespace platform
