#pragma once

#include <string_view>
#include <vector>

namespace platform {

/// Whether `argument` asks for the help the way this system's own programs are asked: "/?" on Windows; on
/// other systems none does beyond the tools' --help ("/?" could name a file there).
bool IsSystemHelpSwitch(std::string_view argument);

/// The arguments (the program's name first) with this system's help switch turned into "--help", for a
/// command-line parser that knows only that.
inline std::vector<const char*> WithSystemHelpSwitch(int argc, const char* const* argv)
{
    std::vector<const char*> arguments(argv, argv + argc);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (IsSystemHelpSwitch(arguments[i])) {
            arguments[i] = "--help";
        }
    }
    return arguments;
}

}  // namespace platform
