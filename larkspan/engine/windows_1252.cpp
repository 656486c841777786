/*
 * Converts text between Qt's UTF-16 strings and the one-byte code page. One table for 0x80 to 0x9F
 * serves both directions, by index when reading and by search when writing; other bytes equal
 * their character's number. Writing comes in a strict form that gives up and a lossy form that
 * substitutes.
 */
#include "larkspan/engine/windows_1252.h"

#include <array>

namespace larkspan {

namespace {

/// Characters of the bytes 0x80 to 0x9F.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

// Finds the byte of one UTF-16 unit, or nothing. The euro sign 0x20AC stands at index 0 and gives
// 0x80; the character 0x80 itself is not in the table and has no byte.
std::optional<char> byteOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return std::nullopt;
}

}  // namespace

QString fromWindows1252(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char byte : bytes) {
        // Plain char may be signed: 0xE4 would then be negative and miss the range test below.
        const auto b = static_cast<unsigned char>(byte);
        text += QChar(b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : char16_t{b});
    }
    return text;
}

std::optional<std::string> toWindows1252(QStringView text)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        const std::optional<char> byte = byteOf(c.unicode());
        // One character without a byte drops the whole result, so a caller cannot pass on a
        // shortened text.
        if (!byte) {
            return std::nullopt;
        }
        bytes += *byte;
    }
    return bytes;
}

std::string toWindows1252Lossy(QStringView text)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    // a character outside the basic plane is two halves of a pair; it stands as one "?"
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Skips the second half; `c` still holds the first, which has no byte and gives the
            // single "?".
            ++i;
        }
        bytes += byteOf(c.unicode()).value_or('?');
    }
    return bytes;
}

bool isAscii(std::string_view bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) > 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace larkspan
