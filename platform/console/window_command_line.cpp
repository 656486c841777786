/*
 * Walks the arguments in order and answers the first that asks for the version or the help, so the
 * earlier one wins when both are given. Other arguments are passed over without a message.
 */
#include "platform/console/window_command_line.h"
#include "qv_version.h"

#include <string_view>

namespace platform {

std::optional<int> handleWindowCommandLine(int argc, const char* const* argv, std::string_view program,
                                           std::string_view description, std::ostream& out)
{
    // argv[0] is the program's name; with argc 0 or 1 nothing is looked at.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version") {
            out << program << ' ' << QV_VERSION << '\n';
            return 0;
        }
        if (argument == "--help" || argument == "-h") {
            out << "Usage: " << program << " [--help | --version]\n\n"
                << description << "\n\n"
                << "  -h, --help   show this text and end\n"
                << "  --version    show the version and end\n\n"
                << "See man " << program << " for more.\n";
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace platform
