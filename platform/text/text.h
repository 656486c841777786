#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// Texts are UTF-16 (std::u16string) inside the programs; these are the ways in and out of that.

/// UTF-8 to UTF-16. Never fails: every byte that does not belong to a well-formed sequence (a stray or
/// missing continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF) becomes one U+FFFD.
/// A byte order mark at the very start is dropped.
std::u16string Utf8ToUtf16(std::string_view bytes);

/// UTF-16 to UTF-8. A half of a surrogate pair without its other half becomes "?".
std::string Utf16ToUtf8(std::u16string_view text);

/// The 8-bit code page of the network device's texts, its credentials on the wire and Larkspan.ini.
/// 0x80 to 0x9F carry typographic characters (euro sign, quotes, dashes), not Latin-1's control codes; the
/// five bytes the code page leaves free map to the control codes of the same value, both ways.
std::u16string Windows1252ToUtf16(std::string_view bytes);

/// The code page's bytes of a text, or where the first character without a byte stands.
struct Windows1252Result {
    std::string bytes;                        ///< complete only when `unmappableAt` is empty
    std::optional<std::size_t> unmappableAt;  ///< index into the text of the first character without a byte
    bool Ok() const { return !unmappableAt.has_value(); }
};
Windows1252Result Utf16ToWindows1252(std::u16string_view text);

/// The serial devices' texts: each received byte becomes one character by sign extension, so 0x00..0x7F
/// stay as they are and 0x80..0xFF become U+FF80..U+FFFF.
char16_t DeviceByteToChar(std::uint8_t byte);
std::u16string DeviceBytesToText(std::string_view bytes);

/// A text from outside (a device's reply, an inventory line) made safe to print to a terminal: C0 and C1
/// control characters and DEL become "\xHH" (ESC is "\x1b"), invisible format characters that reorder or hide
/// text (bidirectional overrides, zero-width marks, line and paragraph separators, U+FFF9..U+FFFB), the
/// noncharacters U+FFFE/U+FFFF and lone surrogate halves become "\uHHHH". Everything else stays as it is.
std::u16string VisibleControlCharacters(std::u16string_view text);
/// The same for UTF-8 text; a byte that is not part of well-formed UTF-8 becomes "\xHH" too.
std::string VisibleControlCharacters(std::string_view utf8);

/// Fills "%1".."%9" placeholders as QString::arg with several arguments does: the lowest placeholder number
/// in `pattern` takes the first argument, the next higher one the second, and so on, whatever their order
/// in the text; a number that occurs twice takes the same argument twice. Placeholders beyond the
/// arguments stay as they are; arguments beyond the placeholders are unused. The arguments are inserted
/// as they are, never searched for placeholders themselves. "%L1" counts as "%1"; numbers up to 999.
std::u16string FormatText(std::u16string_view pattern, std::initializer_list<std::u16string_view> args);

/// A decimal number as text, for FormatText's arguments.
std::u16string NumberText(long long value);
std::u16string NumberText(unsigned long long value);

/// A whole decimal number with an optional sign and nothing around it; nothing when the text is none or the
/// number is out of a 32-bit int's range.
std::optional<std::int32_t> WholeNumber(std::u16string_view text);

}  // namespace platform
