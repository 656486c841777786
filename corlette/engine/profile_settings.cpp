/*
 * Serves named integers and strings from a settings store that the object owns, passing each call
 * straight through without caching, so a read reflects what the store holds at that moment.
 */
#include "corlette/engine/profile_settings.h"

namespace corlette {

namespace {
constexpr std::u16string_view kOrganisation = u"Quorvane";
constexpr std::u16string_view kApplicationValues = u"";  // the values sit directly in the application's key
}  // namespace

UserProfile::UserProfile(std::u16string_view applicationName)
    : m_store(platform::OpenUserSettings(kOrganisation, applicationName))
{
}

UserProfile::UserProfile(std::unique_ptr<platform::SettingsStore> store) : m_store(std::move(store)) {}

int UserProfile::GetInt(const std::u16string& name, int defaultValue)
{
    // A name for which the store returns no value yields the caller's default, which is not
    // written back.
    return m_store->GetInt(kApplicationValues, name).value_or(defaultValue);
}

bool UserProfile::WriteInt(const std::u16string& name, int value)
{
    // Every error collapses to false: the caller learns that the write failed, not why.
    return m_store->SetInt(kApplicationValues, name, value) == platform::SettingsError::None;
}

std::u16string UserProfile::GetString(const std::u16string& name, const std::u16string& defaultValue)
{
    return m_store->GetString(kApplicationValues, name).value_or(defaultValue);
}

bool UserProfile::WriteString(const std::u16string& name, const std::u16string& value)
{
    return m_store->SetString(kApplicationValues, name, value) == platform::SettingsError::None;
}

}  // namespace corlette
