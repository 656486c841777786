/*
 * Accepts exactly "/?", which WithSystemHelpSwitch then replaces with "--help".
 */
#include "platform/console/help_switch.h"

namespace platform {

bool IsSystemHelpSwitch(std::string_view argument)
{
    return argument == "/?";
}

}  // namespace platform
