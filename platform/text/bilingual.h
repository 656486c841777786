#pragma once

#include <string_view>

namespace platform {

/// The two languages of every program of the project.
enum class Language { German, English };

/// A text of the programs in both their languages. Texts are written as `inline constexpr Bilingual` constants
/// beside the code that shows them; the language is chosen at the moment the text is shown.
struct Bilingual {
    const char16_t* german;
    const char16_t* english;

    constexpr std::u16string_view In(Language language) const
    {
        return language == Language::English ? english : german;
    }
    constexpr std::u16string_view In(bool inEnglish) const { return inEnglish ? english : german; }
};

}  // namespace platform
