/*
 * Turns the text a device sent into tidy display lines and into key and value pairs with English
 * keys. Both results start the same way: Lines cuts each text at its line breaks, SplitLabel
 * divides a line at its first colon, and Simplified cleans both halves. IdentificationFields then
 * translates the label and puts the name of the latest heading in front of it. No state outlives a
 * call.
 */
#include "corlette/engine/device_identification.h"

#include <algorithm>
#include <array>

namespace corlette {

namespace {

bool IsSpace(char16_t c)
{
    return (c >= u'\t' && c <= u'\r') || c == u' ' || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view word)
{
    // The sizes must be compared first: std::equal takes its length from `text` alone and would
    // read past the end of a shorter `word`.
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(),
                      [](char16_t a, char16_t b) { return AsciiLower(a) == AsciiLower(b); });
}

bool ContainsIgnoringCase(std::u16string_view text, std::u16string_view word)
{
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char16_t a, char16_t b) {
               return AsciiLower(a) == AsciiLower(b);
           }) != text.end();
}

/// The lines of `text`, whatever breaks them; empty lines left out.
std::vector<std::u16string_view> Lines(std::u16string_view text)
{
    // The views point into `text`, which must outlive them. For "A\r\nB" the cuts fall at 1, 2 and
    // 4; the empty stretch between CR and LF is skipped, so the pair acts as one break.
    std::vector<std::u16string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find_first_of(u"\r\n", start), text.size());
        if (end > start) {
            lines.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return lines;
}

/// "Key   : value" or "Key:\tvalue" as label and value; false for a line without a colon.
bool SplitLabel(std::u16string_view line, std::u16string& label, std::u16string& value)
{
    const size_t colon = line.find(u':');
    // A colon at position 0 leaves no label. Later colons belong to the value: "Date: 10:30" gives
    // "10:30".
    if (colon == std::u16string_view::npos || colon == 0) {
        return false;
    }
    label = Simplified(line.substr(0, colon));
    value = Simplified(line.substr(colon + 1));
    return !label.empty();
}

// The whole label has to match, apart from ASCII case. An unlisted label gives an empty name,
// which makes IdentificationFields skip the line.
std::u16string FieldName(std::u16string_view label)
{
    static constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 7> kNames{{
        {u"Hersteller", u"producer"},
        {u"Producer", u"producer"},
        {u"Hardware", u"hardware"},
        {u"Software", u"software"},
        {u"Version", u"version"},
        {u"Datum", u"date"},
        {u"Date", u"date"},
    }};
    for (const auto& [shown, name] : kNames) {
        if (EqualsIgnoringCase(label, shown)) {
            return std::u16string(name);
        }
    }
    return {};
}

/// The part a section heading opens ("Firmware im Flash:" opens "flash"); empty for no heading.
std::u16string SectionName(std::u16string_view label)
{
    // Flash has to be tested before Firmware: "Firmware im Flash" contains both words and would
    // otherwise open "firmware".
    if (ContainsIgnoringCase(label, u"Flash")) {
        return u"flash";
    }
    if (ContainsIgnoringCase(label, u"Firmware")) {
        return u"firmware";
    }
    if (ContainsIgnoringCase(label, u"ootloader")) {
        return u"bootloader";
    }
    return {};
}

}  // namespace

std::u16string Simplified(std::u16string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    bool pendingSpace = false;
    for (const char16_t c : text) {
        if (IsSpace(c)) {
            // The space is only noted here and written before the next visible character, so white
            // space at either end never reaches the result: "  a \t b " becomes "a b".
            pendingSpace = !result.empty();
            continue;
        }
        if (pendingSpace) {
            result += u' ';
            pendingSpace = false;
        }
        result += c;
    }
    return result;
}

std::vector<std::u16string> DisplayLines(const std::vector<std::u16string>& texts)
{
    std::vector<std::u16string> lines;
    for (const std::u16string& text : texts) {
        for (const std::u16string_view line : Lines(text)) {
            std::u16string label;
            std::u16string value;
            if (SplitLabel(line, label, value)) {
                lines.push_back(value.empty() ? label + u':' : label + u": " + value);
            } else if (std::u16string simple = Simplified(line); !simple.empty()) {
                lines.push_back(std::move(simple));
            }
        }
    }
    return lines;
}

std::vector<std::pair<std::u16string, std::u16string>> IdentificationFields(
    const std::vector<std::u16string>& texts)
{
    std::vector<std::pair<std::u16string, std::u16string>> fields;
    auto add = [&fields](std::u16string key, std::u16string value) {
        const bool known = std::any_of(fields.begin(), fields.end(),
                                       [&key](const auto& field) { return field.first == key; });
        if (!known) {  // the first report of a field stands
            fields.emplace_back(std::move(key), std::move(value));
        }
    };
    for (const std::u16string& text : texts) {
        // Starts empty for each text, so a heading in one text never names the fields of the next.
        std::u16string section;
        for (const std::u16string_view line : Lines(text)) {
            std::u16string label;
            std::u16string value;
            if (!SplitLabel(line, label, value)) {
                continue;
            }
            if (value.empty()) {
                // A label without a value counts as a heading. One that SectionName does not know
                // clears the section, and the keys after it carry no prefix.
                section = SectionName(label);
                continue;
            }
            std::u16string name = FieldName(label);
            if (name.empty()) {
                continue;
            }
            // Producer and hardware belong to the device as a whole and stay without a prefix even
            // under a heading. Under "Firmware im Flash:" the line "Version: 2.0" is stored as
            // "flash_version".
            if (name == u"producer" || name == u"hardware" || section.empty()) {
                add(std::move(name), std::move(value));
            } else {
                add(section + u'_' + name, std::move(value));
            }
        }
    }
    return fields;
}

}  // namespace corlette
