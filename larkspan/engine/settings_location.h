#pragma once

#include <filesystem>

namespace larkspan {

/// The folder whose "Larkspan.ini" the program uses. A start directory that holds a "Larkspan.ini" keeps it
/// (a start from a terminal in a working folder); otherwise the user's configuration folder `configFolder`
/// holds it (a start from the menu, whose start directory means nothing), created here when missing. An empty
/// `configFolder` (no home to put it in) leaves the start directory.
std::filesystem::path settingsDirectory(const std::filesystem::path& startDir,
                                        const std::filesystem::path& configFolder);

/// The user's configuration folder for the maker's programs: "Quorvane" in $XDG_CONFIG_HOME, by default in
/// ~/.config. Empty when there is no home folder.
std::filesystem::path userConfigFolder();

}  // namespace larkspan
