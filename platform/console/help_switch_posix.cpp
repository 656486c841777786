/*
 * Answers no for any argument, so WithSystemHelpSwitch leaves the command line unchanged here.
 */
#include "platform/console/help_switch.h"

namespace platform {

bool IsSystemHelpSwitch(std::string_view)
{
    return false;
}

}  // namespace platform
