#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/serial/port_enumeration.h"

namespace platform {

/// "ttyUSB10" sorts after "ttyUSB9", "COM10" after "COM9": the name part first, then the trailing number.
bool NaturalLess(const std::string& a, const std::string& b);

/// The non-empty parts of `list` between `separator`s, in order.
std::vector<std::string> SplitPortList(const std::string& list, char separator);

/// The system's ports at `paths` (already in order), then those of `extraPaths` for which `exists` holds,
/// each path once.
std::vector<PortCandidate> PortCandidates(const std::vector<std::string>& paths,
                                          const std::vector<std::string>& extraPaths,
                                          const std::function<bool(const std::string&)>& exists);

}  // namespace platform
