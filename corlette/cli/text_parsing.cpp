/*
 * Stateless helpers for UTF-16 text that compare and cut one code unit at a time and return new
 * strings, so no result refers to the viewed input.
 */
#include "corlette/cli/text_parsing.h"

namespace corlette::cli {

namespace {

bool IsSpace(char16_t c)
{
    // All these spaces fit in one UTF-16 unit, so surrogate pairs need no handling.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

char16_t LowerAscii(char16_t c)
{
    // Letters such as Ä pass through unchanged, so Ä and ä compare as different.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

std::u16string Trimmed(std::u16string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    // Stopping at begin makes text of nothing but spaces come out empty.
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    return std::u16string(text.substr(begin, end - begin));
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // The loop indexes b by the length of a, so unequal lengths must leave first.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::u16string AfterFirst(std::u16string_view text, std::u16string_view separator)
{
    // "a=b=c" split at "=" gives "b=c"; a separator at the very end gives the same empty result as
    // a missing one.
    const std::size_t at = text.find(separator);
    return at == std::u16string_view::npos ? std::u16string()
                                           : std::u16string(text.substr(at + separator.size()));
}

std::u16string Joined(const std::vector<std::u16string>& parts, std::u16string_view separator)
{
    std::u16string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Empty parts keep their separators: "a", "" and "b" joined with "," give "a,,b".
        if (i > 0) {
            joined += separator;
        }
        joined += parts[i];
    }
    return joined;
}

}  // namespace corlette::cli
