// Where Larkspan's settings file lives: a start directory with a Larkspan.ini keeps it, any other start uses
// the user's configuration folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sstream>

#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/engine/settings_location.h"
#include "tests/platform/temp_folder.h"

using namespace larkspan;

namespace {

// Creates missing parents as well and accepts a folder that already exists. It returns the path so
// that a test can create and name a folder in one declaration.
std::filesystem::path makeDir(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path);
    return path;
}

}  // namespace

TEST(SettingsLocation, StartDirectoryWithIniWinsElseTheConfigurationFolder)
{
    struct Case {
        const char* name;
        bool iniInStartDir;
        bool configFolderGiven;
        bool expectStartDir;
    };
    // The file in the start directory has priority, then the configuration folder. If that path is
    // empty, the start directory serves even without a settings file.
    const Case cases[] = {
        {"terminal start in a working folder with Larkspan.ini", true, true, true},
        {"menu start: start directory without Larkspan.ini", false, true, false},
        {"no configuration folder to be had", false, false, true},
    };
    for (const Case& c : cases) {
        const platform_tests::TempFolder temp;
        const std::filesystem::path root = temp.Path();
        const std::filesystem::path startDir = makeDir(root / "start");
        // parents missing on purpose: a first start on a fresh account has no ~/.config/Quorvane yet
        const std::filesystem::path configFolder = c.configFolderGiven ? root / "config" / "Quorvane" : "";
        if (c.iniInStartDir) {
            // The temporary stream is closed at the end of this statement, so the file exists
            // completely before settingsDirectory looks for it.
            std::ofstream(startDir / kSettingsFileName) << "LANG:en\r\n";
        }

        const std::filesystem::path chosen = settingsDirectory(startDir, configFolder);

        EXPECT_EQ(chosen, c.expectStartDir ? startDir : configFolder) << c.name;
        // The chosen folder must exist on return, so settingsDirectory has to create the
        // configuration folder together with its missing parents.
        EXPECT_TRUE(std::filesystem::is_directory(chosen)) << c.name;
        if (c.configFolderGiven) {
            // The configuration folder may appear only when it is chosen; a start beside an
            // existing settings file leaves no empty folder behind.
            EXPECT_EQ(std::filesystem::exists(configFolder), !c.expectStartDir) << c.name;
        }
    }
}

TEST(SettingsLocation, MenuStartKeepsItsSettingsInTheConfigurationFolderAcrossStarts)
{
    const platform_tests::TempFolder temp;
    const std::filesystem::path root = temp.Path();
    const std::filesystem::path home = makeDir(root / "home");
    const std::filesystem::path configFolder = root / "home" / ".config" / "Quorvane";
    std::ostringstream diag;

    // The home folder holds no settings file, so the configuration folder is chosen and created,
    // and first.settingsPath points there for the write below.
    LarkspanSettings first = loadSettings(settingsDirectory(home, configFolder), diag);
    first.host = "127.0.0.1";
    writeSettings(first, diag);

    // Nothing may be written to the start directory: a settings file there would win at the next
    // start and hide the one in the configuration folder.
    EXPECT_FALSE(std::filesystem::exists(home / kSettingsFileName));
    ASSERT_TRUE(std::filesystem::exists(configFolder / kSettingsFileName));
    const LarkspanSettings second = loadSettings(settingsDirectory(home, configFolder), diag);
    EXPECT_EQ(second.host, "127.0.0.1");
    // a restart starts in the settings' folder and finds the same file there
    EXPECT_EQ(settingsDirectory(second.settingsPath.parent_path(), configFolder), configFolder);
}

TEST(SettingsLocation, ConfigurationFolderFollowsXdgConfigHome)
{
    const platform_tests::TempFolder temp;
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. The optional
    // keeps a variable that was not set apart from one set to an empty text.
    const std::optional<std::string> saved = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
    const std::filesystem::path folder = userConfigFolder();
    // The environment belongs to the whole process, so it is restored before the check and later
    // tests see the former state.
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(folder, temp.Path() / "Quorvane");
}
