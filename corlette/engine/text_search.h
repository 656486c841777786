#pragma once

#include <string>
#include <string_view>

namespace corlette {

/// Searching and replacing in the program's texts, exactly and character by character.

inline bool Contains(std::u16string_view text, std::u16string_view part)
{
    return text.find(part) != std::u16string_view::npos;
}

/// Replaces every occurrence of `from` (not empty), left to right; inserted text is not searched again.
inline void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

/// Equal when letters are compared without their case (ASCII and Latin-1 letters, as port names use).
inline bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    const auto fold = [](char16_t c) -> char16_t {
        const bool upper = (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
        return upper ? static_cast<char16_t>(c + 0x20) : c;
    };
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace corlette
