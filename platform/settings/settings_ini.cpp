#include "platform/settings/settings_ini.h"

#include <algorithm>

#include "platform/text/text.h"

namespace platform::ini {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string_view Trimmed(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string HexOf(unsigned value)
{
    // lower case, no leading zeros, as QSettings writes "\x" escapes
    constexpr char kLowerHex[] = "0123456789abcdef";
    std::string digits;
    do {
        digits.insert(digits.begin(), kLowerHex[value % 16]);
        value /= 16;
    } while (value != 0);
    return digits;
}

Section* FindSection(std::vector<Section>& sections, std::u16string_view group)
{
    const auto found = std::find_if(sections.begin(), sections.end(), [&](const Section& s) { return s.group == group; });
    return found == sections.end() ? nullptr : &*found;
}

}  // namespace

std::string EscapeKey(std::u16string_view key)
{
    std::string escaped;
    for (const char16_t c : key) {
        if (c == u'/') {
            escaped += '\\';
        } else if (IsAsciiLetterOrDigit(c) || c == u'_' || c == u'-' || c == u'.') {
            escaped += static_cast<char>(c);
        } else if (c <= 0xFF) {
            escaped += '%';
            escaped += kHexDigits[c / 16];
            escaped += kHexDigits[c % 16];
        } else {
            escaped += "%U";
            for (int shift = 12; shift >= 0; shift -= 4) {
                escaped += kHexDigits[(c >> shift) & 0xF];
            }
        }
    }
    return escaped;
}

std::u16string UnescapeKey(std::string_view escaped)
{
    const std::u16string decoded = Utf8ToUtf16(escaped);
    std::u16string key;
    std::size_t i = 0;
    while (i < decoded.size()) {
        const char16_t c = decoded[i];
        if (c == u'\\') {
            key += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i + 1 == decoded.size()) {
            key += c;
            ++i;
            continue;
        }
        std::size_t first = i + 1;
        std::size_t digits = 2;
        if (decoded[first] == u'U') {
            ++first;
            digits = 4;
        }
        unsigned value = 0;
        bool ok = first + digits <= decoded.size();
        for (std::size_t k = 0; ok && k < digits; ++k) {
            const char16_t d = decoded[first + k];
            const int v = d < 0x80 ? HexValue(static_cast<char>(d)) : -1;
            ok = v >= 0;
            value = value * 16 + static_cast<unsigned>(v);
        }
        if (!ok) {
            key += u'%';
            ++i;
            continue;
        }
        key += static_cast<char16_t>(value);
        i = first + digits;
    }
    return key;
}

std::string EscapeGroup(std::u16string_view group)
{
    if (group.empty()) {
        return "General";
    }
    if (group == u"General") {
        return "%General";
    }
    return EscapeKey(group);
}

std::u16string UnescapeGroup(std::string_view escaped)
{
    if (EqualsIgnoringAsciiCase(escaped, "general")) {
        return {};
    }
    if (EqualsIgnoringAsciiCase(escaped, "%general")) {
        return Utf8ToUtf16(escaped.substr(1));
    }
    return UnescapeKey(escaped);
}

std::string EscapeString(std::u16string_view value)
{
    std::string escaped;
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    // a text of our own that starts with "@" would read back as a typed value
    if (!value.empty() && value.front() == u'@') {
        escaped += '@';
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        if (c == u';' || c == u',' || c == u'=') {
            needsQuotes = true;
        }
        if (escapeNextIfHexDigit && c < 0x80 && HexValue(static_cast<char>(c)) >= 0) {
            escaped += "\\x" + HexOf(c);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (c) {
        case u'\0':
            escaped += "\\0";
            escapeNextIfHexDigit = true;
            break;
        case u'\a':
            escaped += "\\a";
            break;
        case u'\b':
            escaped += "\\b";
            break;
        case u'\f':
            escaped += "\\f";
            break;
        case u'\n':
            escaped += "\\n";
            break;
        case u'\r':
            escaped += "\\r";
            break;
        case u'\t':
            escaped += "\\t";
            break;
        case u'\v':
            escaped += "\\v";
            break;
        case u'"':
            escaped += "\\\"";
            break;
        case u'\\':
            escaped += "\\\\";
            break;
        default:
            if (c <= 0x1F) {
                escaped += "\\x" + HexOf(c);
                escapeNextIfHexDigit = true;
            } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.size() && value[i + 1] >= 0xDC00 &&
                       value[i + 1] <= 0xDFFF) {
                escaped += Utf16ToUtf8(value.substr(i, 2));
                ++i;
            } else {
                escaped += Utf16ToUtf8(value.substr(i, 1));
            }
        }
    }
    if (needsQuotes || (!escaped.empty() && (escaped.front() == ' ' || escaped.back() == ' '))) {
        escaped = '"' + escaped + '"';
    }
    return escaped;
}

std::optional<std::u16string> UnescapeString(std::string_view raw)
{
    std::u16string text;
    std::size_t chopLimit = 0;  // trailing blanks before this index came from escapes and stay
    bool quoted = false;
    bool inQuotes = false;
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) {
            ++i;
        }
    };
    skipBlanks();
    chopLimit = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\\') {
            ++i;
            if (i >= raw.size()) {
                break;
            }
            const char e = raw[i++];
            switch (e) {
            case 'a': text += u'\a'; break;
            case 'b': text += u'\b'; break;
            case 'f': text += u'\f'; break;
            case 'n': text += u'\n'; break;
            case 'r': text += u'\r'; break;
            case 't': text += u'\t'; break;
            case 'v': text += u'\v'; break;
            case '"': text += u'"'; break;
            case '?': text += u'?'; break;
            case '\'': text += u'\''; break;
            case '\\': text += u'\\'; break;
            case 'x': {
                unsigned value = 0;
                bool any = false;
                while (i < raw.size() && HexValue(raw[i]) >= 0) {
                    value = ((value << 4) + static_cast<unsigned>(HexValue(raw[i]))) & 0xFFFF;
                    any = true;
                    ++i;
                }
                if (any) {
                    text += static_cast<char16_t>(value);
                }
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    unsigned value = static_cast<unsigned>(e - '0');
                    while (i < raw.size() && raw[i] >= '0' && raw[i] <= '7') {
                        value = ((value << 3) + static_cast<unsigned>(raw[i] - '0')) & 0xFFFF;
                        ++i;
                    }
                    text += static_cast<char16_t>(value);
                }
                // any other escaped character is dropped
                break;
            }
            chopLimit = text.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
            }
            chopLimit = text.size();
        } else if (c == ',' && !inQuotes) {
            return std::nullopt;  // a list of strings, not one string
        } else {
            std::size_t end = i + 1;
            while (end < raw.size() && raw[end] != '\\' && raw[end] != '"' && (raw[end] != ',' || inQuotes)) {
                ++end;
            }
            text += Utf8ToUtf16(raw.substr(i, end - i));
            i = end;
        }
    }
    if (!quoted) {
        while (text.size() > chopLimit && (text.back() == u' ' || text.back() == u'\t')) {
            text.pop_back();
        }
    }
    if (!text.empty() && text.front() == u'@') {
        if (text.size() >= 2 && text[1] == u'@') {
            return text.substr(1);
        }
        return std::nullopt;  // "@Variant(...)", "@ByteArray(...)", "@Invalid()": not a plain string
    }
    return text;
}

std::vector<Section> Parse(std::string_view text)
{
    std::vector<Section> sections;
    sections.push_back(Section{});
    Section* current = &sections.front();
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        line = Trimmed(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            const auto close = line.find(']');
            const std::u16string group = UnescapeGroup(Trimmed(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
            current = FindSection(sections, group);
            if (current == nullptr) {
                sections.push_back(Section{group, {}});
                current = &sections.back();
            }
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::u16string key = UnescapeKey(Trimmed(line.substr(0, equals)));
        std::string rawValue(line.substr(equals + 1));
        const auto existing = std::find_if(current->entries.begin(), current->entries.end(),
                                           [&](const Entry& e) { return e.key == key; });
        if (existing != current->entries.end()) {
            existing->rawValue = std::move(rawValue);  // the later line wins, as in QSettings
        } else {
            current->entries.push_back(Entry{key, std::move(rawValue)});
        }
    }
    return sections;
}

std::string Render(const std::vector<Section>& sections)
{
    std::vector<const Section*> order;
    for (const Section& section : sections) {
        if (!section.entries.empty()) {
            order.push_back(&section);
        }
    }
    std::stable_partition(order.begin(), order.end(), [](const Section* s) { return s->group.empty(); });
    std::string text;
    for (const Section* section : order) {
        if (!text.empty()) {
            text += '\n';
        }
        text += '[' + EscapeGroup(section->group) + "]\n";
        for (const Entry& entry : section->entries) {
            text += EscapeKey(entry.key) + '=' + entry.rawValue + '\n';
        }
    }
    return text;
}

const std::string* Find(const std::vector<Section>& sections, std::u16string_view group, std::u16string_view key)
{
    for (const Section& section : sections) {
        if (section.group != group) {
            continue;
        }
        for (const Entry& entry : section.entries) {
            if (entry.key == key) {
                return &entry.rawValue;
            }
        }
    }
    return nullptr;
}

void Set(std::vector<Section>& sections, std::u16string_view group, std::u16string_view key, std::string rawValue)
{
    Section* section = FindSection(sections, group);
    if (section == nullptr) {
        sections.push_back(Section{std::u16string(group), {}});
        section = &sections.back();
    }
    for (Entry& entry : section->entries) {
        if (entry.key == key) {
            entry.rawValue = std::move(rawValue);
            return;
        }
    }
    section->entries.push_back(Entry{std::u16string(key), std::move(rawValue)});
}

}  // namespace platform::ini
