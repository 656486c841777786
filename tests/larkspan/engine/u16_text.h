/*
 * Turns UTF-8 literals and numbers into UTF-16 for tests, converts results back, and offers
 * substring checks on UTF-16 views.
 */
#pragma once

#include <string>
#include <string_view>

#include "platform/text/text.h"

namespace larkspan::testing {

/// UTF-8 in, the engine's UTF-16 texts out, and back for messages and paths.
inline std::u16string u16(std::string_view utf8)
{
    return platform::Utf8ToUtf16(utf8);
}
inline std::string utf8(std::u16string_view text)
{
    return platform::Utf16ToUtf8(text);
}
inline std::u16string num(long long value)
{
    return platform::NumberText(value);
}
inline bool startsWith(std::u16string_view text, std::u16string_view start)
{
    // substr clamps its length, so a text shorter than `start` compares unequal.
    return text.substr(0, start.size()) == start;
}
inline bool endsWith(std::u16string_view text, std::u16string_view end)
{
    // The size check must come first: for a shorter text the subtraction would wrap and substr
    // would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}
inline bool contains(std::u16string_view text, std::u16string_view part)
{
    return text.find(part) != std::u16string_view::npos;
}

}  // namespace larkspan::testing
