/*
 * Copies argv into strings unchanged; the console needs no setup here.
 */
#include "platform/console/program_arguments.h"

namespace platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void UseUtf8Console() {}

}  // namespace platform
