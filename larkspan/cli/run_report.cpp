#include "larkspan/cli/run_report.h"

#include <cmath>
#include <cstdint>

#include "platform/files.h"
#include "platform/json_text.h"
#include "platform/text.h"
#include "qv_version.h"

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
    json report = {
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
    // a preflight and a shard say so; a whole run's report has neither key
    if (plan.dryRun) {
        report["dryRun"] = true;
    }
    if (plan.shard) {
        report["shard"] = std::to_string(plan.shard->index) + "/" + std::to_string(plan.shard->count);
    }
    return report;
}

std::string reportText(const json& report)
{
    return platform::IndentedJson(report);
}

bool writeReport(std::u16string_view path, const json& report)
{
    return platform::WriteWholeFile(platform::Utf16ToUtf8(path), reportText(report)) ==
           platform::FileError::None;
}

}  // namespace larkspan::cli
