// Where Larkspan's settings file lives: a start directory with a Larkspan.ini this user may write keeps it;
// any other start uses the user's configuration folder, with a start directory's file this user may not write
// read first as an administrator's preset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/engine/settings_location.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged_child.h"

using namespace larkspan;

namespace {

namespace fs = std::filesystem;

fs::path makeDir(const fs::path& path)
{
    fs::create_directories(path);
    return path;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Replaces the mode bits of `path` with `perms`.
void setMode(const fs::path& path, fs::perms perms)
{
    fs::permissions(path, perms, fs::perm_options::replace);
}

constexpr fs::perms kReadOnlyFile = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms kOpenFolder = fs::perms::all;
constexpr fs::perms kClosedFolder = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

constexpr const char* kPreset = "LANG:en\r\nIP_ADDR:10.0.0.7\r\nPORT:4711\r\nLOGIN:preset\r\n";

}  // namespace

TEST(SettingsLocation, StartDirectoryWithIniWinsElseTheConfigurationFolder)
{
    struct Case {
        const char* name;
        bool iniInStartDir;
        bool configFolderGiven;
        bool expectStartDir;
    };
    const Case cases[] = {
        {"terminal start in a working folder with Larkspan.ini", true, true, true},
        {"menu start: start directory without Larkspan.ini", false, true, false},
        {"no configuration folder to be had", false, false, true},
    };
    for (const Case& c : cases) {
        const platform_tests::TempFolder temp;
        const fs::path root = temp.Path();
        const fs::path startDir = makeDir(root / "start");
        // parents missing on purpose: a first start on a fresh account has no ~/.config/Quorvane yet
        const fs::path configFolder = c.configFolderGiven ? root / "config" / "Quorvane" : "";
        if (c.iniInStartDir) {
            std::ofstream(startDir / kSettingsFileName) << "LANG:en\r\n";
        }

        const SettingsLocation location = settingsLocation(startDir, configFolder);
        const fs::path chosen = location.settingsFile.parent_path();

        EXPECT_EQ(chosen, c.expectStartDir ? startDir : configFolder) << c.name;
        EXPECT_EQ(location.settingsFile.filename(), kSettingsFileName) << c.name;
        EXPECT_EQ(location.startDir, startDir) << c.name;
        EXPECT_TRUE(location.presetFile.empty()) << c.name;
        EXPECT_TRUE(fs::is_directory(chosen)) << c.name;
        if (c.configFolderGiven) {
            EXPECT_EQ(fs::exists(configFolder), !c.expectStartDir) << c.name;
        }
    }
}

TEST(SettingsLocation, MenuStartKeepsItsSettingsInTheConfigurationFolderAcrossStarts)
{
    const platform_tests::TempFolder temp;
    const fs::path root = temp.Path();
    const fs::path home = makeDir(root / "home");
    const fs::path configFolder = root / "home" / ".config" / "Quorvane";
    std::ostringstream diag;

    LarkspanSettings first = loadSettings(settingsLocation(home, configFolder), diag);
    EXPECT_TRUE(first.writable);
    first.host = "127.0.0.1";
    EXPECT_TRUE(writeSettings(first, diag));

    EXPECT_FALSE(fs::exists(home / kSettingsFileName));
    ASSERT_TRUE(fs::exists(configFolder / kSettingsFileName));
    const LarkspanSettings second = loadSettings(settingsLocation(home, configFolder), diag);
    EXPECT_EQ(second.host, "127.0.0.1");
    // a restart starts in the start directory again and finds the same file; so would a start in its folder
    EXPECT_EQ(second.startDir, home);
    EXPECT_EQ(settingsLocation(second.startDir, configFolder).settingsFile, configFolder / kSettingsFileName);
    EXPECT_EQ(settingsLocation(second.settingsPath.parent_path(), configFolder).settingsFile,
              configFolder / kSettingsFileName);
    EXPECT_TRUE(settingsLocation(configFolder, configFolder).presetFile.empty());
}

TEST(SettingsLocation, ConfigurationFolderFollowsXdgConfigHome)
{
    const platform_tests::TempFolder temp;
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved =
        before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", temp.Path().c_str(), 1);
    const fs::path folder = userConfigFolder();
    // a relative one is no folder of the user's: ~/.config stands
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    const fs::path ignored = userConfigFolder();
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(folder, temp.Path() / "Quorvane");
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        EXPECT_EQ(ignored, fs::path(home) / ".config" / "Quorvane");
    }
}

// An administrator's read-only Larkspan.ini in the start folder (as Program Files is to a standard user):
// read, never written; what the user changes goes into the user's own file, whose values count from then on.
// As a user whom the mode bits bind, so that the file's missing write right is what the rule meets.
TEST(SettingsLocation, AReadOnlyStartFileIsAPresetAndTheUsersFileTakesTheChanges)
{
    const platform_tests::TempFolder temp;
    const fs::path root = temp.Path();
    const fs::path startDir = makeDir(root / "start");
    const fs::path configParent = makeDir(root / "config");
    const fs::path configFolder = configParent / "Quorvane";
    const fs::path preset = startDir / kSettingsFileName;
    std::ofstream(preset, std::ios::binary) << kPreset;
    setMode(preset, kReadOnlyFile);
    setMode(startDir, kClosedFolder);
    setMode(configParent, kOpenFolder);

    // each check its own exit code, so that a failure names it
    const int result = platform_tests::RunUnprivileged([&] {
        std::ostringstream diag;
        const SettingsLocation location = settingsLocation(startDir, configFolder);
        if (location.presetFile != preset || location.settingsFile != configFolder / kSettingsFileName) {
            return 10;
        }
        LarkspanSettings first = loadSettings(location, diag);
        if (!first.english() || first.host != "10.0.0.7" || first.portText != "4711" ||
            first.login != "preset") {
            return 11;  // the preset's values, not the defaults
        }
        if (!first.writable || fs::exists(location.settingsFile)) {
            return 12;  // the user's file is written only once something changes
        }
        first.login = "me";
        if (!writeSettings(first, diag)) {
            return 13;
        }
        const LarkspanSettings second = loadSettings(settingsLocation(startDir, configFolder), diag);
        if (second.login != "me" || second.host != "10.0.0.7" || !second.english() || !second.writable) {
            return 14;
        }
        return 0;
    });
    setMode(startDir, kOpenFolder);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(readFile(preset), kPreset);
    const std::string own = readFile(configFolder / kSettingsFileName);
    EXPECT_EQ(own.rfind("LANG:en\r\nIP_ADDR:10.0.0.7\r\nPORT:4711\r\nLOGIN:me\r\n", 0), 0u) << own;
}

// Nowhere to write: the preset is read, the settings say they cannot be kept, a write is refused and nothing
// appears anywhere.
TEST(SettingsLocation, SettingsThatCannotBeWrittenAnywhereSaySo)
{
    struct Case {
        const char* name;
        bool preset;        ///< a read-only Larkspan.ini in the start folder
        bool configFolder;  ///< else the start folder is all there is
    };
    const Case cases[] = {
        {"preset, the user's folder cannot be made", true, true},
        {"no preset, the user's folder cannot be made", false, true},
        {"preset, no folder of the user's", true, false},
    };
    for (const Case& c : cases) {
        const platform_tests::TempFolder temp;
        const fs::path root = temp.Path();
        const fs::path startDir = makeDir(root / "start");
        const fs::path configParent = makeDir(root / "config");
        const fs::path configFolder = c.configFolder ? configParent / "Quorvane" : fs::path();
        if (c.preset) {
            std::ofstream(startDir / kSettingsFileName, std::ios::binary) << kPreset;
            setMode(startDir / kSettingsFileName, kReadOnlyFile);
        }
        setMode(startDir, kClosedFolder);
        setMode(configParent, kClosedFolder);

        const int result = platform_tests::RunUnprivileged([&] {
            std::ostringstream diag;
            LarkspanSettings settings = loadSettings(settingsLocation(startDir, configFolder), diag);
            if (settings.writable) {
                return 20;
            }
            if (settings.login != (c.preset ? "preset" : kDefaultLogin)) {
                return 21;
            }
            settings.login = "me";
            if (writeSettings(settings, diag) || !diag.str().empty()) {
                return 22;
            }
            return 0;
        });
        setMode(startDir, kOpenFolder);
        setMode(configParent, kOpenFolder);
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_TRUE(fs::is_empty(configParent)) << c.name;
        EXPECT_EQ(fs::exists(startDir / kSettingsFileName), c.preset) << c.name;
        if (c.preset) {
            EXPECT_EQ(readFile(startDir / kSettingsFileName), kPreset) << c.name;
        }
    }
}
