#pragma once

#include <string_view>

namespace corlette {

/// The bootloader's menu and reset commands, and the text its menu reply starts with, for every part of the
/// engine and every front end that speaks them.
inline constexpr char kMenuCommand[] = "\rSmenu\r";
inline constexpr char kResetCommand[] = "\rSreset\r";
inline constexpr std::u16string_view kMenuMarker = u"Bootloader";

}  // namespace corlette
