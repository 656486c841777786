#pragma once

#include <string>
#include <string_view>

namespace corlette::cli {

/// A device text (a box, a panel, a device's report) on one line: line breaks and tabs become single
/// spaces.
std::u16string OneLine(std::u16string_view text);

}  // namespace corlette::cli
