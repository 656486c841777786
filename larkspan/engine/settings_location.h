#pragma once

#include <filesystem>

namespace larkspan {

/// Where the window's settings are read from and written to, fixed at start-up.
struct SettingsLocation {
    /// The directory the program started in: INIPATH and DATAPATH of a new file, and where a restart starts.
    std::filesystem::path startDir;
    /// An administrator's preset: a "Larkspan.ini" in the start directory that this user may not write. Read
    /// first and never written; empty when there is none.
    std::filesystem::path presetFile;
    /// The file whose values count (read over the preset) and which takes the settings.
    std::filesystem::path settingsFile;
};

/// The directory the program starts in: the current directory, "." when the system does not tell it.
std::filesystem::path startDirectory();

/// The rule. A "Larkspan.ini" in the start directory that this user may write is used (a working folder that
/// keeps its own). Otherwise the user's own file in `configFolder` is used, that folder made here when
/// missing (a start from the menu in the install folder, which a user may not write); a start directory's
/// file that this user may not write is read before it as a preset. An empty `configFolder` (the system names
/// no folder for the user) leaves everything in the start directory. Whether a file may be written is the
/// user's real right (platform::MayWrite), not its read-only mark.
SettingsLocation settingsLocation(const std::filesystem::path& startDir,
                                  const std::filesystem::path& configFolder);

/// The user's folder for the maker's programs: "Quorvane" in the system's folder for a user's settings
/// (%APPDATA% on Windows, $XDG_CONFIG_HOME or ~/.config elsewhere). Empty when the system names none.
std::filesystem::path userConfigFolder();

}  // namespace larkspan
