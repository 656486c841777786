#pragma once

#include <string>

namespace platform {

/// The folder where the system keeps the current user's settings of programs (UTF-8): on Windows the roaming
/// application data folder (%APPDATA%), elsewhere $XDG_CONFIG_HOME when it names an absolute path, else
/// ~/.config. Empty when the system names none (no home folder).
std::string UserSettingsFolder();

}  // namespace platform
