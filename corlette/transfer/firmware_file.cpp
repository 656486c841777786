#include "corlette/transfer/firmware_file.h"

#include <algorithm>
#include <optional>

namespace corlette {
namespace {

constexpr qsizetype kValueOffset = 12;  // key (11 characters) and one separator
constexpr qsizetype kValueLength = 16;
constexpr qsizetype kProducerBehindMarker = 13;

/// The text up to its first zero character, as a C string reads it.
QStringView UpToZero(QStringView text)
{
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    return zero < 0 ? text : text.first(zero);
}

QByteArray UpToZero(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.first(zero);
}

/// A received character stands for the byte it was made of (0xFF became U+FFFF); characters that no byte
/// can produce stand for nothing and match no byte.
std::optional<char> CharToByte(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x7F || u >= 0xFF80) {
        return static_cast<char>(u & 0xFF);
    }
    return std::nullopt;
}

/// The value field at `start`, as far as the text (with its terminating zero) reaches; nullopt when the field
/// runs further than that.
std::optional<QStringView> ValueField(QStringView text, qsizetype start)
{
    if (start < 0 || start + kValueLength > text.size() + 1) {
        return std::nullopt;
    }
    // The field may take the terminating zero as its last character; as a C string it ends there anyway.
    return text.mid(start, std::min(kValueLength, text.size() - start));
}

/// strstr(header, value) with the value cut at its first zero, characters compared by their byte value.
bool HeaderContains(const QByteArray& header, QStringView value)
{
    value = UpToZero(value);
    QByteArray needle;
    needle.reserve(value.size());
    for (const QChar c : value) {
        const auto byte = CharToByte(c);
        if (!byte) {
            return false;
        }
        needle.append(*byte);
    }
    return UpToZero(header).contains(needle);
}

}  // namespace

bool IsFileCompatible(const QString& identification, const QByteArray& rawHeader, bool english)
{
    const QStringView text = UpToZero(QStringView(identification));
    const QByteArray header = rawHeader.first(std::min<qsizetype>(rawHeader.size(), kHeaderSize));

    const QStringView producerKey = english ? u"Producer  :" : u"Hersteller:";
    const qsizetype c = text.indexOf(producerKey);
    const qsizetype d = text.indexOf(u"Bootloader");
    if (c - d != kProducerBehindMarker) {
        return false;
    }
    const auto producer = ValueField(text, c + kValueOffset);
    // An absent hardware key (position -1) leaves the value at positions 11 to 26.
    const qsizetype h = text.indexOf(u"Hardware  :");
    const auto hardware = ValueField(text, h + kValueOffset);
    if (!producer || !hardware) {
        return false;
    }
    if (hardware->size() == kValueLength &&
        std::all_of(hardware->begin(), hardware->end(), [](QChar ch) { return ch.unicode() == 0xFFFF; })) {
        return true;  // unprogrammed hardware identification
    }
    return HeaderContains(header, *producer) && HeaderContains(header, *hardware);
}

}  // namespace corlette
