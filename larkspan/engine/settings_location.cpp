#include "larkspan/engine/settings_location.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "larkspan/engine/larkspan_settings.h"

namespace larkspan {

std::filesystem::path settingsDirectory(const std::filesystem::path& startDir,
                                        const std::filesystem::path& configFolder)
{
    std::error_code error;
    if (configFolder.empty() || std::filesystem::exists(startDir / kSettingsFileName, error)) {
        return startDir;
    }
    // a folder that cannot be made leaves the defaults in force, as any settings file that cannot be opened
    std::filesystem::create_directories(configFolder, error);
    return configFolder;
}

std::filesystem::path userConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] != '\0') {
        return std::filesystem::path(xdg) / "Quorvane";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return {};
    }
    return std::filesystem::path(home) / ".config" / "Quorvane";
}

}  // namespace larkspan
