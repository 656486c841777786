#include "platform/settings/settings_ini_file.h"

#include "platform/files/files.h"
#include "platform/settings/settings_ini.h"
#include "platform/text/text.h"

namespace platform {

namespace {

// far beyond any settings file of ours; a larger file is not taken for one
constexpr std::size_t kMaxSettingsFileBytes = 1024 * 1024;

std::string FolderOf(const std::string& path)
{
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

}  // namespace

std::optional<std::int32_t> ParseSettingsInt(std::u16string_view text)
{
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return WholeNumber(text);
}

IniSettingsFile::IniSettingsFile(std::string path) : m_path(std::move(path)) {}

std::optional<std::string> IniSettingsFile::RawValue(std::u16string_view group, std::u16string_view name) const
{
    const FileContents contents = ReadWholeFile(m_path, kMaxSettingsFileBytes);
    if (contents.error != FileError::None) {
        return std::nullopt;
    }
    const std::vector<ini::Section> sections = ini::Parse(contents.bytes);
    const std::string* raw = ini::Find(sections, group, name);
    return raw ? std::optional<std::string>(*raw) : std::nullopt;
}

std::optional<std::u16string> IniSettingsFile::GetString(std::u16string_view group, std::u16string_view name)
{
    const std::optional<std::string> raw = RawValue(group, name);
    return raw ? ini::UnescapeString(*raw) : std::nullopt;
}

std::optional<std::int32_t> IniSettingsFile::GetInt(std::u16string_view group, std::u16string_view name)
{
    const std::optional<std::u16string> text = GetString(group, name);
    return text ? ParseSettingsInt(*text) : std::nullopt;
}

SettingsError IniSettingsFile::SetString(std::u16string_view group, std::u16string_view name, std::u16string_view value)
{
    return SetRaw(group, name, ini::EscapeString(value));
}

SettingsError IniSettingsFile::SetInt(std::u16string_view group, std::u16string_view name, std::int32_t value)
{
    return SetRaw(group, name, Utf16ToUtf8(NumberText(static_cast<long long>(value))));
}

SettingsError IniSettingsFile::SetRaw(std::u16string_view group, std::u16string_view name, std::string rawValue)
{
    const FileContents contents = ReadWholeFile(m_path, kMaxSettingsFileBytes);
    if (contents.error != FileError::None && contents.error != FileError::NotFound) {
        return SettingsError::ReadFailed;
    }
    std::vector<ini::Section> sections = ini::Parse(contents.bytes);
    ini::Set(sections, group, name, std::move(rawValue));
    if (const std::string folder = FolderOf(m_path); !folder.empty() && MakeFolders(folder) != FileError::None) {
        return SettingsError::WriteFailed;
    }
    return WriteWholeFile(m_path, ini::Render(sections)) == FileError::None ? SettingsError::None
                                                                           : SettingsError::WriteFailed;
}

}  // namespace platform
