/*
 * Holds the console code that needs no system calls: judging a locale's character set, spelling
 * text in ASCII and naming password errors. The POSIX console uses the first to decide whether its
 * output needs the second.
 */
#include "platform/console/console.h"

#include <algorithm>
#include <cctype>

namespace platform {

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang)
{
    // The first value that is set decides, even against UTF-8: LC_ALL "C" with LANG "de_DE.UTF-8"
    // gives false.
    for (const char* value : {lcAll, lcCtype, lang}) {
        if (value == nullptr || *value == '\0') {
            continue;
        }
        // "de_DE.UTF-8", "C.utf8", "en_US.UTF-8@euro": the character set follows the dot
        std::string name(value);
        // Lower case and no hyphens make the spellings alike: "en_US.UTF-8@euro" becomes
        // "en_us.utf8@euro". The lambda takes unsigned char because tolower is undefined for
        // negative values other than EOF.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        // Only the four characters after the dot are compared, so a modifier such as "@euro" does
        // no harm.
        const std::size_t dot = name.find('.');
        return dot != std::string::npos && name.compare(dot + 1, 4, "utf8") == 0;
    }
    return false;
}

std::string AsciiSpelling(std::u16string_view text)
{
    std::string out;
    // Only a first estimate, since an umlaut takes two characters.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
            case u'ä':
                out += "ae";
                break;
            case u'ö':
                out += "oe";
                break;
            case u'ü':
                out += "ue";
                break;
            case u'Ä':
                out += "Ae";
                break;
            case u'Ö':
                out += "Oe";
                break;
            case u'Ü':
                out += "Ue";
                break;
            case u'ß':
                out += "ss";
                break;
            default:
                // a surrogate pair is one character
                if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                    text[i + 1] <= 0xDFFF) {
                    // Skips the low half, so the pair yields one "?" and not two; an unpaired half
                    // yields one as well.
                    ++i;
                }
                out += '?';
                break;
        }
    }
    return out;
}

const char* ToString(PasswordError error)
{
    switch (error) {
    case PasswordError::None:
        return "no error";
    case PasswordError::NotATerminal:
        return "standard input is not a terminal";
    case PasswordError::EndOfInput:
        return "the input ended";
    case PasswordError::Interrupted:
        return "interrupted";
    case PasswordError::TooLong:
        return "the password is too long";
    case PasswordError::ReadFailed:
        return "the input could not be read";
    }
    // Reached only by a value outside the enumerators.
    return "input error";
}

}  // namespace platform
