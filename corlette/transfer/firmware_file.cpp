#include "corlette/transfer/firmware_file.h"

#include <algorithm>
#include <optional>
#include <string>

namespace corlette {
namespace {

constexpr std::ptrdiff_t kValueOffset = 12;  // key (11 characters) and one separator
constexpr std::ptrdiff_t kValueLength = 16;
constexpr std::ptrdiff_t kProducerBehindMarker = 13;

/// The text up to its first zero character, as a C string reads it.
template <typename View>
View UpToZero(View text)
{
    return text.substr(0, text.find(typename View::value_type{0}));
}

/// Where `part` begins in `text`, -1 when nowhere.
std::ptrdiff_t IndexOf(std::u16string_view text, std::u16string_view part)
{
    const size_t at = text.find(part);
    return at == std::u16string_view::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}

/// A received character stands for the byte it was made of (0xFF became U+FFFF); characters that no byte
/// can produce stand for nothing and match no byte.
std::optional<char> CharToByte(char16_t u)
{
    if (u <= 0x7F || u >= 0xFF80) {
        return static_cast<char>(u & 0xFF);
    }
    return std::nullopt;
}

/// The value field at `start`, as far as the text (with its terminating zero) reaches; nullopt when the field
/// runs further than that.
std::optional<std::u16string_view> ValueField(std::u16string_view text, std::ptrdiff_t start)
{
    const auto size = static_cast<std::ptrdiff_t>(text.size());
    if (start < 0 || start + kValueLength > size + 1) {
        return std::nullopt;
    }
    // The field may take the terminating zero as its last character; as a C string it ends there anyway.
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(std::min(kValueLength, size - start)));
}

/// strstr(header, value) with the value cut at its first zero, characters compared by their byte value.
bool HeaderContains(std::string_view header, std::u16string_view value)
{
    value = UpToZero(value);
    std::string needle;
    needle.reserve(value.size());
    for (const char16_t c : value) {
        const auto byte = CharToByte(c);
        if (!byte) {
            return false;
        }
        needle += *byte;
    }
    return UpToZero(header).find(needle) != std::string_view::npos;
}

}  // namespace

bool IsFileCompatible(std::u16string_view identification, std::string_view rawHeader, bool english)
{
    const std::u16string_view text = UpToZero(identification);
    const std::string_view header = rawHeader.substr(0, std::min(rawHeader.size(), kHeaderSize));

    const std::u16string_view producerKey = english ? u"Producer  :" : u"Hersteller:";
    const std::ptrdiff_t c = IndexOf(text, producerKey);
    const std::ptrdiff_t d = IndexOf(text, u"Bootloader");
    if (c - d != kProducerBehindMarker) {
        return false;
    }
    const auto producer = ValueField(text, c + kValueOffset);
    // An absent hardware key (position -1) leaves the value at positions 11 to 26.
    const std::ptrdiff_t h = IndexOf(text, u"Hardware  :");
    const auto hardware = ValueField(text, h + kValueOffset);
    if (!producer || !hardware) {
        return false;
    }
    if (static_cast<std::ptrdiff_t>(hardware->size()) == kValueLength &&
        std::all_of(hardware->begin(), hardware->end(), [](char16_t ch) { return ch == 0xFFFF; })) {
        return true;  // unprogrammed hardware identification
    }
    return HeaderContains(header, *producer) && HeaderContains(header, *hardware);
}

}  // namespace corlette
