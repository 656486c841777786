#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/settings/settings_store.h"

namespace platform {

namespace {

std::wstring WideOf(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

/// Owns one open registry key.
class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey()
    {
        if (m_key != nullptr) {
            RegCloseKey(m_key);
        }
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

/// Values under HKEY_CURRENT_USER\Software\<organisation>\<application>[\<group>]. Each call opens the key,
/// creating what is missing, and closes it again.
class RegistrySettings : public SettingsStore {
public:
    RegistrySettings(std::u16string_view organisation, std::u16string_view application)
        : m_base(L"Software\\" + WideOf(organisation) + L"\\" + WideOf(application))
    {
    }

    std::optional<std::u16string> GetString(std::u16string_view group, std::u16string_view name) override
    {
        RegistryKey key;
        if (!Open(group, key)) {
            return std::nullopt;
        }
        const std::wstring valueName = WideOf(name);
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            type != REG_SZ) {
            return std::nullopt;
        }
        // the value may change between the two calls; a few rounds settle it
        for (int attempt = 0; attempt < 4; ++attempt) {
            std::vector<BYTE> buffer(size + sizeof(wchar_t));
            DWORD got = size;
            const LSTATUS status =
                RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, buffer.data(), &got);
            if (status == ERROR_MORE_DATA) {
                size = got;
                continue;
            }
            if (status != ERROR_SUCCESS || type != REG_SZ) {
                return std::nullopt;
            }
            std::u16string text(got / sizeof(char16_t), u'\0');
            std::copy_n(buffer.data(), text.size() * sizeof(char16_t), reinterpret_cast<BYTE*>(text.data()));
            // a stored string need not end in a null character, and may hold one before its end
            if (const auto end = text.find(u'\0'); end != std::u16string::npos) {
                text.resize(end);
            }
            return text;
        }
        return std::nullopt;
    }

    std::optional<std::int32_t> GetInt(std::u16string_view group, std::u16string_view name) override
    {
        RegistryKey key;
        if (!Open(group, key)) {
            return std::nullopt;
        }
        DWORD type = 0;
        DWORD value = 0;
        DWORD size = sizeof value;
        if (RegQueryValueExW(key.Get(), WideOf(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                             &size) != ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof value) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(value);
    }

    SettingsError SetString(std::u16string_view group, std::u16string_view name, std::u16string_view value) override
    {
        RegistryKey key;
        if (!Open(group, key)) {
            return SettingsError::WriteFailed;
        }
        const std::wstring data = WideOf(value);
        const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
        return RegSetValueExW(key.Get(), WideOf(name).c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(data.c_str()), bytes) == ERROR_SUCCESS
                   ? SettingsError::None
                   : SettingsError::WriteFailed;
    }

    SettingsError SetInt(std::u16string_view group, std::u16string_view name, std::int32_t value) override
    {
        RegistryKey key;
        if (!Open(group, key)) {
            return SettingsError::WriteFailed;
        }
        const auto data = static_cast<DWORD>(value);
        return RegSetValueExW(key.Get(), WideOf(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                              sizeof data) == ERROR_SUCCESS
                   ? SettingsError::None
                   : SettingsError::WriteFailed;
    }

private:
    bool Open(std::u16string_view group, RegistryKey& key) const
    {
        const std::wstring path = group.empty() ? m_base : m_base + L"\\" + WideOf(group);
        return RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_READ | KEY_WRITE, nullptr, key.Out(), nullptr) == ERROR_SUCCESS;
    }

    std::wstring m_base;
};

}  // namespace

std::unique_ptr<SettingsStore> OpenUserSettings(std::u16string_view organisation, std::u16string_view application)
{
    return std::make_unique<RegistrySettings>(organisation, application);
}

}  // namespace platform
