#include "platform/settings/settings_ini_file.h"
#include "platform/settings/settings_store.h"
#include "platform/text/text.h"
#include "platform/settings/user_folders.h"

namespace platform {

namespace {

/// Where QSettings keeps a user's files: $XDG_CONFIG_HOME, else ~/.config (without a home: /.config, as
/// QSettings takes it).
std::string ConfigFolder()
{
    const std::string folder = UserSettingsFolder();
    return folder.empty() ? std::string("/.config") : folder;
}

}  // namespace

std::unique_ptr<SettingsStore> OpenUserSettings(std::u16string_view organisation, std::u16string_view application)
{
    return std::make_unique<IniSettingsFile>(ConfigFolder() + '/' + Utf16ToUtf8(organisation) + '/' +
                                             Utf16ToUtf8(application) + ".conf");
}

}  // namespace platform
