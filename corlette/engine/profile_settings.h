#pragma once

#include <memory>
#include <string>

#include "platform/settings/settings_store.h"

namespace corlette {

/// The user's profile values (PrevDevice, PrevCOM, PrevLang).
class ProfileSettings {
public:
    virtual ~ProfileSettings() = default;
    virtual int GetInt(const std::u16string& name, int defaultValue) = 0;
    virtual bool WriteInt(const std::u16string& name, int value) = 0;
    virtual std::u16string GetString(const std::u16string& name, const std::u16string& defaultValue) = 0;
    virtual bool WriteString(const std::u16string& name, const std::u16string& value) = 0;
};

/// The profile in the user's settings under the organisation "Quorvane" and the application's name, values
/// directly in the application's key: ~/.config/Quorvane/<application>.conf on Linux, the registry on
/// Windows. `applicationName` is the executable's name without extension.
class UserProfile : public ProfileSettings {
public:
    explicit UserProfile(std::u16string_view applicationName);
    /// Over a given store (tests).
    explicit UserProfile(std::unique_ptr<platform::SettingsStore> store);
    int GetInt(const std::u16string& name, int defaultValue) override;
    bool WriteInt(const std::u16string& name, int value) override;
    std::u16string GetString(const std::u16string& name, const std::u16string& defaultValue) override;
    bool WriteString(const std::u16string& name, const std::u16string& value) override;

private:
    std::unique_ptr<platform::SettingsStore> m_store;
};

}  // namespace corlette
