#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "larkspan/engine/settings_location.h"

namespace larkspan {

/// Largest number of characters each settings value may hold; longer values are cut.
inline constexpr size_t kLangLimit = 63;
inline constexpr size_t kHostLimit = 63;
inline constexpr size_t kPortFileLimit = 31;  ///< port text as read from the file
inline constexpr size_t kPortFieldLimit = 9;  ///< port text as taken from the port field
inline constexpr size_t kLoginLimit = 31;
inline constexpr size_t kPasswordLimit = 31;
inline constexpr size_t kPathLimit = 259;
/// Bytes of "Larkspan.ini" that are read at most; the file holds six short lines.
inline constexpr size_t kSettingsReadLimit = 64 * 1024;

/// A private address on the usual home and office LAN range.
inline constexpr const char* kDefaultHost = "192.168.1.10";
inline constexpr const char* kDefaultPortText = "9999";
inline constexpr const char* kDefaultLogin = "qv410";
inline constexpr const char* kSettingsFileName = "Larkspan.ini";

/// The values of "Larkspan.ini", held for the program's lifetime as UTF-8 (the file itself is in
/// Windows-1252). The password is never part of them.
struct LarkspanSettings {
    std::string lang = "de";
    std::string host = kDefaultHost;
    std::string portText = kDefaultPortText;
    std::string login = kDefaultLogin;
    std::string iniPath;
    std::string dataPath;
    /// Fixed at start-up: the file the settings are written to.
    std::filesystem::path settingsPath;
    /// Fixed at start-up: the directory the program started in, where a restart starts again.
    std::filesystem::path startDir;
    /// Taken by a tool that only reads the file: writeSettings leaves it alone.
    bool readOnly = false;
    /// False when the settings cannot be kept (the file or its folder refuses this user, or the file could not
    /// be read): writeSettings writes nothing, and the window says so.
    bool writable = true;

    /// English texts only for exactly "en".
    bool english() const { return lang == "en"; }
};

/// True when `bytes` hold no byte above 0x7F.
bool isAscii(std::string_view bytes);

/// True when `bytes` are well-formed UTF-8 (a byte order mark at the start allowed).
bool isWellFormedUtf8(std::string_view bytes);

/// The UTF-8 text `utf8` in the device's code page, Windows-1252, as the file and the wire carry it; a
/// character outside it becomes "?".
std::string toWindows1252Lossy(std::string_view utf8);

/// Cuts the UTF-8 text `value` to at most `limit` characters.
std::string cutToLimit(std::string_view value, size_t limit);

/// Value of the decimal digits at the start of `portText` (leading blanks skipped; 0 without digits).
/// Saturates instead of overflowing.
int portNumberFromText(std::string_view portText);

/// Yields the characters after the first occurrence of `key` up to the next CR LF (CR LF excluded). A value
/// without a closing CR LF runs to the end of the text; a missing key yields nothing.
std::optional<std::string> readSettingValue(std::string_view fileText, std::string_view key);

/// The six lines of the file, each key, value and CR LF, in file order.
std::vector<std::string> settingsLines(const LarkspanSettings& settings);

enum class SettingsAccess {
    ReadWrite,  ///< the window: creates the file, fills an empty one and rewrites it later
    ReadOnly,   ///< a script's tool: reads the file when there is one and never writes it
};

/// Start-up: takes the start directory as INIPATH and DATAPATH, reads the preset when there is one, then opens
/// or creates the settings file, writes the values in force into an empty or missing one (not while a preset
/// stands in for it) or reads the values from a filled one. A file this user may not write is read all the
/// same and marks the settings unwritable. Never fails: whatever cannot be read leaves the defaults in force.
LarkspanSettings loadSettings(const SettingsLocation& location, std::ostream& diag,
                              SettingsAccess access = SettingsAccess::ReadWrite);
/// The same for the "Larkspan.ini" of `startDir` alone.
LarkspanSettings loadSettings(const std::filesystem::path& startDir, std::ostream& diag,
                              SettingsAccess access = SettingsAccess::ReadWrite);

/// Rewrites the whole file from `settings` in Windows-1252 (a character outside it becomes "?"), echoing each
/// line to `diag`. The old file is replaced only by a complete new one. False when nothing was written: the
/// settings are read-only or unwritable, or the rewrite failed (then the old file is as it was).
bool writeSettings(const LarkspanSettings& settings, std::ostream& diag);

}  // namespace larkspan
