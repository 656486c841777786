/*
 * Opens the user's settings as an INI file below the configuration folder. With HOME=/home/u and
 * no XDG_CONFIG_HOME, the path is /home/u/.config/<organisation>/<application>.conf.
 */
#include <cstdlib>

#include "platform/settings_ini_file.h"
#include "platform/settings_store.h"
#include "platform/text.h"

namespace platform {

namespace {

/// Where QSettings keeps a user's files: $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored, since it would make the location depend on
    // the working directory.
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

}  // namespace

std::unique_ptr<SettingsStore> OpenUserSettings(std::u16string_view organisation, std::u16string_view application)
{
    return std::make_unique<IniSettingsFile>(ConfigFolder() + '/' + Utf16ToUtf8(organisation) + '/' +
                                             Utf16ToUtf8(application) + ".conf");
}

}  // namespace platform
