#include "larkspan/engine/settings_location.h"

#include <string>
#include <system_error>

#include "larkspan/engine/larkspan_settings.h"
#include "platform/files/file_access.h"
#include "platform/settings/user_folders.h"

namespace larkspan {

namespace {

std::string utf8Path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path pathFromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace

std::filesystem::path startDirectory()
{
    std::error_code error;
    std::filesystem::path startDir = std::filesystem::current_path(error);
    if (error) {
        startDir = ".";
    }
    return startDir;
}

SettingsLocation settingsLocation(const std::filesystem::path& startDir,
                                  const std::filesystem::path& configFolder)
{
    SettingsLocation location{startDir, {}, startDir / kSettingsFileName};
    const std::string startFile = utf8Path(location.settingsFile);
    const bool startFileThere = platform::KindOfPath(startFile) == platform::PathKind::RegularFile;
    if (configFolder.empty() ||
        (startFileThere && platform::MayWrite(startFile) == platform::Access::Allowed)) {
        return location;
    }
    std::error_code error;
    const std::filesystem::path userFile = configFolder / kSettingsFileName;
    if (std::filesystem::equivalent(location.settingsFile, userFile, error)) {
        return location;  // started in the user's folder itself: its file is no preset of its own
    }
    if (startFileThere) {
        location.presetFile = location.settingsFile;
    }
    // a folder that cannot be made leaves the settings unwritable, which the window tells
    std::filesystem::create_directories(configFolder, error);
    location.settingsFile = userFile;
    return location;
}

std::filesystem::path userConfigFolder()
{
    const std::string folder = platform::UserSettingsFolder();
    return folder.empty() ? std::filesystem::path() : pathFromUtf8(folder) / "Quorvane";
}

}  // namespace larkspan
