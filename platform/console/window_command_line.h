#pragma once

#include <optional>
#include <ostream>
#include <string_view>

namespace platform {

/// What a window program makes of its command line before it opens a window: "--version" prints the program's
/// name and version, "--help" (or "-h") a short usage with `description`; both end the program with 0 and
/// need no display. Any other argument is left to the program as before; then the result is empty.
std::optional<int> handleWindowCommandLine(int argc, const char* const* argv, std::string_view program,
                                           std::string_view description, std::ostream& out);

}  // namespace platform
