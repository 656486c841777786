#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class SettingsError {
    None,
    ReadFailed,   ///< the stored settings exist but could not be read; nothing was written over them
    WriteFailed,  ///< the value could not be stored; the stored settings are as they were
};

const char* ToString(SettingsError error);

/// The user's settings of one program: string and integer values by name, each under a group; the empty
/// group holds the program's values directly. Nothing is cached: every call reads or writes the store, so
/// each value is stored at the moment it is set.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    /// Nothing when the value is missing, unreadable or of another kind.
    virtual std::optional<std::u16string> GetString(std::u16string_view group, std::u16string_view name) = 0;
    virtual std::optional<std::int32_t> GetInt(std::u16string_view group, std::u16string_view name) = 0;
    virtual SettingsError SetString(std::u16string_view group, std::u16string_view name,
                                    std::u16string_view value) = 0;
    virtual SettingsError SetInt(std::u16string_view group, std::u16string_view name, std::int32_t value) = 0;
};

/// The current user's settings of `application` by `organisation`, where the system keeps them: on Windows
/// the registry key HKEY_CURRENT_USER\Software\<organisation>\<application> (integers as REG_DWORD, strings
/// as REG_SZ, a group as a subkey); elsewhere the INI file <config>/<organisation>/<application>.conf that
/// QSettings reads and writes (<config> is $XDG_CONFIG_HOME, else ~/.config; the empty group is [General]).
std::unique_ptr<SettingsStore> OpenUserSettings(std::u16string_view organisation, std::u16string_view application);

}  // namespace platform
