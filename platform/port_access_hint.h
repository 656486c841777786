#pragma once

#include <optional>
#include <string>

namespace platform {

/// When this user may not read and write the serial device `path` (on Debian a member of its group, usually
/// "dialout", may), one line that names the port, its group and what to do about it; otherwise nothing.
std::optional<std::string> PortAccessHint(const std::string& path);

/// The hint's text for port `displayName` of the group `group`, for the user `user`.
std::string PortAccessHintText(const std::string& displayName, const std::string& group,
                               const std::string& user);

}  // namespace platform
