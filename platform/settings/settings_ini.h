#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ini {

/// The INI text QSettings reads and writes, as far as our values go: sections of key=value lines, keys and
/// section names with QSettings' escapes (%XX, %UXXXX, "\" for "/"), values as its escaped strings (quotes,
/// backslash escapes, "@@" for a leading "@"). Texts are UTF-8 in the file.

struct Entry {
    std::u16string key;     ///< unescaped
    std::string rawValue;   ///< as it stands after "=", escapes and all
};

struct Section {
    std::u16string group;   ///< unescaped; empty for [General]
    std::vector<Entry> entries;
};

/// The sections of `text`, in file order; lines before the first header belong to [General]. Comment lines
/// (";" or "#") and lines without "=" are dropped, as QSettings drops them when it rewrites a file.
std::vector<Section> Parse(std::string_view text);

/// The file's text of `sections`: [General] first, one blank line between sections.
std::string Render(const std::vector<Section>& sections);

/// The raw value of `key` in `group`, if it is there.
const std::string* Find(const std::vector<Section>& sections, std::u16string_view group, std::u16string_view key);
/// Sets or adds `key` in `group` (added at the end of the group; a new group at the end of the file).
void Set(std::vector<Section>& sections, std::u16string_view group, std::u16string_view key, std::string rawValue);

std::string EscapeKey(std::u16string_view key);
std::u16string UnescapeKey(std::string_view escaped);
/// A section header's name: the empty group is "General", a group named "General" becomes "%General".
std::string EscapeGroup(std::u16string_view group);
std::u16string UnescapeGroup(std::string_view escaped);

/// A string value as QSettings writes it.
std::string EscapeString(std::u16string_view value);
/// The string a raw value holds; nothing for a list ("a, b") or a value of another type ("@Variant(...)").
std::optional<std::u16string> UnescapeString(std::string_view raw);

}  // namespace platform::ini
