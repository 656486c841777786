#include <cstdlib>

#include "platform/settings/user_folders.h"

namespace platform {

std::string UserSettingsFolder()
{
    // a relative $XDG_CONFIG_HOME is to be ignored, as the base directory rules say
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return {};
    }
    return std::string(home) + "/.config";
}

}  // namespace platform
