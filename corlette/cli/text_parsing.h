#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corlette::cli {

/// `text` without the white space (any Unicode space, tabs and line ends) at its start and end.
std::u16string Trimmed(std::u16string_view text);

/// Whether two texts are equal when letters A to Z are taken without their case.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

/// Everything after the first `separator`; empty when there is none.
std::u16string AfterFirst(std::u16string_view text, std::u16string_view separator);

/// The parts joined with `separator` between them.
std::u16string Joined(const std::vector<std::u16string>& parts, std::u16string_view separator);

}  // namespace corlette::cli
