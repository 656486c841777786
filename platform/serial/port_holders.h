#pragma once

#include <string>

namespace platform {

/// Whether a program other than this one holds the device `path` open (with or without a lock). The other
/// end of a pseudo-terminal does not count: a process that also holds the terminal's master is the line's
/// peer (as a device simulator is), not a user of the port. Processes whose open files this user may not
/// see are not counted. False when `path` is no terminal device.
bool HeldOpenByAnotherProgram(const std::string& path);

}  // namespace platform
