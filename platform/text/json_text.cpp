#include "platform/text/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

constexpr int kIndent = 4;
// Whole numbers up to this size are exact in a double and written as integers.
constexpr double kLargestExactWhole = 9007199254740992.0;  // 2^53
// Characters added by the exponent form: "e", its sign and two digits.
constexpr int kExponentBias = 4;

void AppendString(std::string& out, const std::string& utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void AppendValue(std::string& out, const nlohmann::json& value, int level);

template <typename Members, typename WriteMember>
void AppendContainer(std::string& out, const Members& members, char open, char close, int level,
                     WriteMember writeMember)
{
    out += open;
    out += '\n';
    bool first = true;
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (!first) {
            out += ",\n";
        }
        first = false;
        out.append(static_cast<std::size_t>(kIndent * (level + 1)), ' ');
        writeMember(it);
    }
    if (!first) {
        out += '\n';
    }
    out.append(static_cast<std::size_t>(kIndent * level), ' ');
    out += close;
}

void AppendValue(std::string& out, const nlohmann::json& value, int level)
{
    switch (value.type()) {
        case nlohmann::json::value_t::object:
            AppendContainer(out, value, '{', '}', level, [&out, level](auto it) {
                AppendString(out, it.key());
                out += ": ";
                AppendValue(out, it.value(), level + 1);
            });
            break;
        case nlohmann::json::value_t::array:
            AppendContainer(out, value, '[', ']', level,
                            [&out, level](auto it) { AppendValue(out, *it, level + 1); });
            break;
        case nlohmann::json::value_t::string:
            AppendString(out, value.get_ref<const std::string&>());
            break;
        case nlohmann::json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case nlohmann::json::value_t::number_integer:
            out += std::to_string(value.get<std::int64_t>());
            break;
        case nlohmann::json::value_t::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            break;
        case nlohmann::json::value_t::number_float:
            out += JsonNumber(value.get<double>());
            break;
        default:
            out += "null";
    }
}

}  // namespace

std::string JsonNumber(double value)
{
    if (!std::isfinite(value)) {
        return "null";
    }
    if (std::trunc(value) == value && std::fabs(value) <= kLargestExactWhole) {
        return std::to_string(static_cast<long long>(value));
    }
    // The shortest digits that read back as the same number, and where the decimal point goes among them.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, written.ptr);
    const bool negative = scientific.front() == '-';
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') {
            digits += scientific[i];
        }
    }
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    const int pointAt = exponent + 1;  // digits before the decimal point; <= 0: zeros after it first
    const int digitCount = static_cast<int>(digits.size());

    int bias = kExponentBias;
    if (digitCount <= pointAt && digitCount > 1) {
        ++bias;  // the plain form has no decimal point, the exponent form has one
    } else if (digitCount == 1 && pointAt <= 0) {
        --bias;  // the other way round
    }
    const bool plain = pointAt <= 0 ? 1 - pointAt <= bias : pointAt <= digitCount + bias;

    std::string text = negative ? "-" : "";
    if (plain) {
        if (pointAt <= 0) {
            text += "0.";
            text.append(static_cast<std::size_t>(-pointAt), '0');
            text += digits;
        } else if (pointAt >= digitCount) {
            text += digits;
            text.append(static_cast<std::size_t>(pointAt - digitCount), '0');
        } else {
            text += digits.substr(0, static_cast<std::size_t>(pointAt));
            text += '.';
            text += digits.substr(static_cast<std::size_t>(pointAt));
        }
        return text;
    }
    text += digits.front();
    if (digitCount > 1) {
        text += '.';
        text += digits.substr(1);
    }
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + exponentText;
}

std::string IndentedJson(const nlohmann::json& document)
{
    std::string out;
    AppendValue(out, document, 0);
    out += '\n';
    return out;
}

}  // namespace platform
