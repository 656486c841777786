#include "larkspan/cli/run_report.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/files.h"
#include "platform/text.h"

namespace larkspan::cli {

namespace {

using nlohmann::json;

/// A text for the report: always well-formed UTF-8, whatever bytes it came from.
std::string utf8(std::string_view bytes)
{
    return platform::Utf16ToUtf8(platform::Utf8ToUtf16(bytes));
}

json fileObject(std::u16string_view path, const std::optional<FileDigest>& digest)
{
    json file = json::object();
    file["path"] = platform::Utf16ToUtf8(path);
    if (digest) {
        file["size"] = static_cast<std::int64_t>(digest->size);
        file["sha256"] = digest->sha256;
    }
    return file;
}

/// Stable names of the causes for scripts; the texts beside them may change.
const char* causeKey(LinkFailure cause)
{
    switch (cause) {
        case LinkFailure::None:
            return "";
        case LinkFailure::LookupFailed:
            return "lookup-failed";
        case LinkFailure::Refused:
            return "refused";
        case LinkFailure::Unreachable:
            return "unreachable";
        case LinkFailure::TimedOut:
            return "timeout";
        case LinkFailure::ClosedByDevice:
            return "closed";
        case LinkFailure::Broken:
            return "broken";
        case LinkFailure::Stopped:
            return "stopped";
    }
    return "";
}

void appendEscaped(std::string& out, const std::string& text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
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
                    out += c;  // everything else as it is, UTF-8 included
                }
        }
    }
    out += '"';
}

/// A number as the report has always written it: the fewest digits that give the value back, without a
/// trailing ".0" and without an exponent for the durations a run can take.
void appendNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    const double thousandths = value * 1000.0;
    if (std::fabs(value) < 1e15 && thousandths == std::round(thousandths)) {
        const long long whole = std::llround(std::fabs(thousandths));
        std::string text = std::to_string(whole / 1000);
        if (const long long fraction = whole % 1000; fraction != 0) {
            std::string digits = std::to_string(fraction);
            digits.insert(0, 3 - digits.size(), '0');
            while (digits.back() == '0') {
                digits.pop_back();
            }
            text += '.' + digits;
        }
        if (value < 0 && whole != 0) {
            out += '-';
        }
        out += text;
        return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendValue(std::string& out, const json& value, int depth)
{
    const std::string indent(static_cast<size_t>(4 * depth), ' ');
    const std::string inner(static_cast<size_t>(4 * (depth + 1)), ' ');
    switch (value.type()) {
        case json::value_t::object: {
            out += "{\n";
            size_t left = value.size();
            for (const auto& [key, item] : value.items()) {
                out += inner;
                appendEscaped(out, key);
                out += ": ";
                appendValue(out, item, depth + 1);
                out += --left > 0 ? ",\n" : "\n";
            }
            out += indent + '}';
            break;
        }
        case json::value_t::array: {
            out += "[\n";
            size_t left = value.size();
            for (const json& item : value) {
                out += inner;
                appendValue(out, item, depth + 1);
                out += --left > 0 ? ",\n" : "\n";
            }
            out += indent + ']';
            break;
        }
        case json::value_t::string:
            appendEscaped(out, value.get_ref<const std::string&>());
            break;
        case json::value_t::boolean:
            out += value.get<bool>() ? "true" : "false";
            break;
        case json::value_t::number_integer:
            out += std::to_string(value.get<std::int64_t>());
            break;
        case json::value_t::number_unsigned:
            out += std::to_string(value.get<std::uint64_t>());
            break;
        case json::value_t::number_float:
            appendNumber(out, value.get<double>());
            break;
        case json::value_t::null:
        case json::value_t::binary:
        case json::value_t::discarded:
            out += "null";
            break;
    }
}

}  // namespace

json buildReport(const RunPlan& plan, const FleetOutcome& outcome)
{
    const bool upload = plan.command == Command::Upload;
    json devices = json::array();
    int ok = 0;
    int failed = 0;
    int notStarted = 0;
    for (const std::optional<DeviceResult>& result : outcome.results) {
        if (!result) {
            ++notStarted;
            continue;
        }
        (result->ok ? ok : failed) += 1;
        json device = {
            {"host", utf8(result->device.host)},
            {"port", result->device.port},
            {"login", utf8(result->device.login)},
            {"result", result->ok ? "ok" : "failed"},
            // the device's texts are still the engine's string type
            {"error", platform::Utf16ToUtf8(result->error)},
            {"cause", causeKey(result->cause)},
            {"bytes", static_cast<std::int64_t>(result->bytes)},
            {"pages", result->pages},
            {"seconds", std::round(result->seconds * 1000.0) / 1000.0},
        };
        if (!upload && result->ok) {
            device["file"] = fileObject(result->file, result->fileDigest);
        }
        devices.push_back(std::move(device));
    }
    return {
        {"tool", "larkspan-cli"},
        {"version", QV_VERSION},
        {"command", upload ? "upload" : "download"},
        {"file",
         upload ? fileObject(plan.files.empty() ? plan.fileArgument : plan.files.front(), plan.uploadDigest)
                : fileObject(plan.fileArgument, std::nullopt)},
        {"devices", std::move(devices)},
        {"ok", ok},
        {"failed", failed},
        {"notStarted", notStarted},
        {"interrupted", outcome.interrupted},
    };
}

std::string reportText(const json& report)
{
    std::string text;
    appendValue(text, report, 0);
    text += '\n';
    return text;
}

bool writeReport(std::u16string_view path, const json& report)
{
    return platform::WriteWholeFile(platform::Utf16ToUtf8(path), reportText(report)) ==
           platform::FileError::None;
}

}  // namespace larkspan::cli
