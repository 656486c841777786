#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan {

/// The 8-bit code page of the device's texts, the credentials on the wire and the settings file.
/// 0x80 to 0x9F carry typographic characters here (euro sign, quotes, dashes), not the control codes of
/// Latin-1; the five bytes the code page leaves free map to the control codes of the same value, both ways.

/// Every byte becomes one character.
QString fromWindows1252(std::string_view bytes);

/// Nothing when a character of `text` has no byte in the code page.
std::optional<std::string> toWindows1252(QStringView text);

/// As toWindows1252, but a character without a byte becomes "?".
std::string toWindows1252Lossy(QStringView text);

/// True when `bytes` hold no byte above 0x7F.
bool isAscii(std::string_view bytes);

}  // namespace larkspan
