#include "platform/text/text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace platform {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

/// The code point of the well-formed sequence at `bytes[i]` and its length, or nothing.
std::optional<std::pair<char32_t, std::size_t>> DecodeSequence(std::string_view bytes, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        return std::pair{char32_t{lead}, std::size_t{1}};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (bytes.size() - i < length) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[i + k]);
        if (!IsContinuation(byte)) {
            return std::nullopt;
        }
        value = (value << 6) | (byte & 0x3Fu);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return std::pair{value, length};
}

void AppendUtf8(std::string& out, char32_t value)
{
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

/// Characters of the bytes 0x80 to 0x9F.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

std::optional<char> Windows1252ByteOf(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    const auto* found = std::find(kHighControls.begin(), kHighControls.end(), c);
    if (found == kHighControls.end()) {
        return std::nullopt;
    }
    return static_cast<char>(0x80 + (found - kHighControls.begin()));
}

constexpr int kLargestPlaceholder = 999;

/// The placeholder number at `pattern[i]` ('%') and the index after it, or nothing.
std::optional<std::pair<int, std::size_t>> PlaceholderAt(std::u16string_view pattern, std::size_t i)
{
    std::size_t k = i + 1;
    if (k < pattern.size() && pattern[k] == u'L') {
        ++k;
    }
    if (k >= pattern.size() || pattern[k] < u'0' || pattern[k] > u'9') {
        return std::nullopt;
    }
    int number = 0;
    while (k < pattern.size() && pattern[k] >= u'0' && pattern[k] <= u'9') {
        number = number * 10 + (pattern[k] - u'0');
        ++k;
        if (number > kLargestPlaceholder) {
            return std::nullopt;
        }
    }
    return std::pair{number, k};
}

template <typename Unsigned>
std::u16string DigitsOf(Unsigned value)
{
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        i = 3;
    }
    while (i < bytes.size()) {
        const auto sequence = DecodeSequence(bytes, i);
        if (!sequence) {
            // one replacement per byte; decoding starts again at the next one
            text += kReplacement;
            ++i;
            continue;
        }
        const auto [value, length] = *sequence;
        if (value >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(value);
        }
        i += length;
    }
    return text;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            AppendUtf8(bytes, 0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            bytes += '?';
        } else {
            AppendUtf8(bytes, c);
        }
    }
    return bytes;
}

std::u16string Windows1252ToUtf16(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        text += b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : char16_t{b};
    }
    return text;
}

Windows1252Result Utf16ToWindows1252(std::u16string_view text)
{
    Windows1252Result result;
    result.bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::optional<char> byte = Windows1252ByteOf(text[i]);
        if (!byte) {
            result.unmappableAt = i;
            return result;
        }
        result.bytes += *byte;
    }
    return result;
}

char16_t DeviceByteToChar(std::uint8_t byte)
{
    return static_cast<char16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(byte)));
}

std::u16string DeviceBytesToText(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        text += DeviceByteToChar(static_cast<std::uint8_t>(byte));
    }
    return text;
}

std::u16string FormatText(std::u16string_view pattern, std::initializer_list<std::u16string_view> args)
{
    // the distinct placeholder numbers, lowest first; the n-th of them takes the n-th argument
    std::vector<int> numbers;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'%') {
            continue;
        }
        if (const auto placeholder = PlaceholderAt(pattern, i)) {
            numbers.push_back(placeholder->first);
        }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.size() > args.size()) {
        numbers.resize(args.size());
    }

    std::u16string text;
    text.reserve(pattern.size());
    std::size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == u'%') {
            if (const auto placeholder = PlaceholderAt(pattern, i)) {
                const auto slot = std::find(numbers.begin(), numbers.end(), placeholder->first);
                if (slot != numbers.end()) {
                    text += *(args.begin() + (slot - numbers.begin()));
                    i = placeholder->second;
                    continue;
                }
            }
        }
        text += pattern[i];
        ++i;
    }
    return text;
}

std::optional<std::int32_t> WholeNumber(std::u16string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c - u'0');
        if (value > 1LL + std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

namespace {

bool IsHiddenFormatCharacter(char32_t c)
{
    return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || c == 0xFFFE ||
           c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF);
}

bool IsControlCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

template <typename String>
void AppendEscape(String& out, char32_t c, bool wide)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '\\';
    out += wide ? 'u' : 'x';
    for (int shift = wide ? 12 : 4; shift >= 0; shift -= 4) {
        out += static_cast<typename String::value_type>(kDigits[(c >> shift) & 0xFu]);
    }
}

}  // namespace

std::u16string VisibleControlCharacters(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool pairStart = c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                               text[i + 1] <= 0xDFFF;
        if (pairStart) {
            out += c;
            out += text[++i];
        } else if (IsControlCharacter(c)) {
            AppendEscape(out, c, false);
        } else if (IsHiddenFormatCharacter(c)) {
            AppendEscape(out, c, true);
        } else {
            out += c;
        }
    }
    return out;
}

std::string VisibleControlCharacters(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto sequence = DecodeSequence(utf8, i);
        if (!sequence) {
            AppendEscape(out, static_cast<unsigned char>(utf8[i]), false);
            ++i;
            continue;
        }
        const auto [value, length] = *sequence;
        if (IsControlCharacter(value)) {
            AppendEscape(out, value, false);
        } else if (IsHiddenFormatCharacter(value)) {
            AppendEscape(out, value, true);
        } else {
            out.append(utf8.substr(i, length));
        }
        i += length;
    }
    return out;
}

std::u16string NumberText(long long value)
{
    if (value < 0) {
        // the magnitude as unsigned, so the smallest value has one too
        return u"-" + DigitsOf(0ULL - static_cast<unsigned long long>(value));
    }
    return DigitsOf(static_cast<unsigned long long>(value));
}

std::u16string NumberText(unsigned long long value)
{
    return DigitsOf(value);
}

}  // namespace platform
