#pragma once

#include <string>

#include "platform/settings/settings_store.h"

namespace platform {

/// Settings in one INI file in QSettings' format. Every Get reads the file; every Set reads it, changes the
/// one value and replaces the file atomically. A file that exists but cannot be read is never written over.
class IniSettingsFile : public SettingsStore {
public:
    /// The file at `path` (UTF-8); it and its folder are made on the first Set.
    explicit IniSettingsFile(std::string path);

    std::optional<std::u16string> GetString(std::u16string_view group, std::u16string_view name) override;
    std::optional<std::int32_t> GetInt(std::u16string_view group, std::u16string_view name) override;
    SettingsError SetString(std::u16string_view group, std::u16string_view name, std::u16string_view value) override;
    SettingsError SetInt(std::u16string_view group, std::u16string_view name, std::int32_t value) override;

    const std::string& Path() const { return m_path; }

private:
    std::optional<std::string> RawValue(std::u16string_view group, std::u16string_view name) const;
    SettingsError SetRaw(std::u16string_view group, std::u16string_view name, std::string rawValue);

    std::string m_path;
};

/// The integer a settings text holds (blanks around it and a sign allowed), as QString::toInt reads it.
std::optional<std::int32_t> ParseSettingsInt(std::u16string_view text);

}  // namespace platform
