// The settings store in the registry: values under HKEY_CURRENT_USER\Software\<organisation>\<application>
// with the registry types the programs have always used.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/settings/settings_store.h"

namespace {

using platform::SettingsError;

constexpr const wchar_t* kKey = L"Software\\QuorvaneTest\\CorletteTest";

/// Removes the test's key before and after, so every run starts empty.
class RegistrySettings : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuorvaneTest"); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuorvaneTest"); }

    static DWORD TypeOf(const wchar_t* subkey, const wchar_t* value)
    {
        DWORD type = REG_NONE;
        RegGetValueW(HKEY_CURRENT_USER, subkey, value, RRF_RT_ANY, &type, nullptr, nullptr);
        return type;
    }

    std::unique_ptr<platform::SettingsStore> m_store = platform::OpenUserSettings(u"QuorvaneTest", u"CorletteTest");
};

TEST_F(RegistrySettings, MissingValuesAreNothing)
{
    EXPECT_EQ(m_store->GetInt(u"", u"PrevDevice"), std::nullopt);
    EXPECT_EQ(m_store->GetString(u"", u"PrevCOM"), std::nullopt);
}

TEST_F(RegistrySettings, ValuesComeBackWithTheirRegistryTypes)
{
    struct IntCase {
        const char16_t* name;
        std::int32_t value;
    };
    for (const IntCase& c : {IntCase{u"PrevDevice", 3}, IntCase{u"PrevLang", 1}, IntCase{u"AllBits", -1}}) {
        ASSERT_EQ(m_store->SetInt(u"", c.name, c.value), SettingsError::None);
        EXPECT_EQ(m_store->GetInt(u"", c.name), c.value);
        EXPECT_EQ(m_store->GetString(u"", c.name), std::nullopt) << "a number is no string";
    }
    EXPECT_EQ(TypeOf(kKey, L"PrevDevice"), static_cast<DWORD>(REG_DWORD));

    struct StringCase {
        const char16_t* name;
        std::u16string value;
    };
    for (const StringCase& c : {StringCase{u"PrevCOM", u"\\\\.\\COM12"}, StringCase{u"Empty", u""},
                                StringCase{u"Umlauts", u"Gr\u00FC\u00DFe \u20AC \u4E2D"}}) {
        ASSERT_EQ(m_store->SetString(u"", c.name, c.value), SettingsError::None);
        EXPECT_EQ(m_store->GetString(u"", c.name), c.value);
        EXPECT_EQ(m_store->GetInt(u"", c.name), std::nullopt) << "a string is no number";
    }
    EXPECT_EQ(TypeOf(kKey, L"PrevCOM"), static_cast<DWORD>(REG_SZ));

    wchar_t stored[64] = {};
    DWORD size = sizeof stored;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kKey, L"PrevCOM", RRF_RT_REG_SZ, nullptr, stored, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(stored), L"\\\\.\\COM12");
}

TEST_F(RegistrySettings, AGroupIsASubkey)
{
    ASSERT_EQ(m_store->SetInt(u"Window", u"Width", 640), SettingsError::None);
    EXPECT_EQ(m_store->GetInt(u"Window", u"Width"), 640);
    EXPECT_EQ(m_store->GetInt(u"", u"Width"), std::nullopt);
    EXPECT_EQ(TypeOf(L"Software\\QuorvaneTest\\CorletteTest\\Window", L"Width"), static_cast<DWORD>(REG_DWORD));
}

TEST_F(RegistrySettings, AValueWrittenByOthersIsRead)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    const DWORD number = 2;
    RegSetValueExW(key, L"PrevDevice", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    // a string stored without its closing null character
    const wchar_t text[] = {L'C', L'O', L'M', L'1'};
    RegSetValueExW(key, L"PrevCOM", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(key);
    EXPECT_EQ(m_store->GetInt(u"", u"PrevDevice"), 2);
    EXPECT_EQ(m_store->GetString(u"", u"PrevCOM"), u"COM1");
}

}  // namespace
