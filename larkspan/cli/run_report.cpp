#include "larkspan/cli/run_report.h"

#include <cmath>
#include <cstdint>

#include "platform/text/json_text.h"
#include "platform/files/run_report_json.h"
#include "platform/text/text.h"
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
    json file = {{"name", platform::Utf16ToUtf8(path)}};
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
        // The cause key is present even after a success, as an empty string.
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

platform::ReportEntry entryOf(const DeviceTarget& device)
{
    platform::ReportEntry entry;
    entry.id = {{"host", utf8(device.host)}, {"port", device.port}};
    entry.extra["login"] = utf8(device.login);
    return entry;
}

}  // namespace

json buildReport(const RunPlan& plan, const FleetOutcome& outcome, int exitCode, const RunTimes& times)
{
    const bool upload = plan.command == Command::Upload;
    platform::RunReport report;
    report.tool = "larkspan-cli";
    report.version = QV_VERSION;
    report.command = upload ? "upload" : "download";
    report.started = times.started;
    report.ended = times.ended;
    report.exitCode = exitCode;
    report.interrupted = outcome.interrupted;
    const std::u16string& fileName = plan.files.empty() || !upload ? plan.fileArgument : plan.files.front();
    const std::optional<FileDigest> digest = upload ? plan.uploadDigest : std::nullopt;
    report.file = platform::ReportFile{platform::Utf16ToUtf8(fileName), std::nullopt, {}};
    if (digest) {
        report.file->size = digest->size;
        report.file->sha256 = digest->sha256;
    }
    for (size_t i = 0; i < outcome.results.size(); ++i) {
        const std::optional<DeviceResult>& result = outcome.results[i];
        if (!result) {
            // a device of the inventory that a stop kept from starting
            platform::ReportEntry entry = entryOf(i < plan.devices.size() ? plan.devices[i] : DeviceTarget{});
            entry.result = "not-started";
            entry.extra["pages"] = 0;
            report.entries.push_back(std::move(entry));
            continue;
        }
        platform::ReportEntry entry = entryOf(result->device);
        entry.started = result->started;
        entry.seconds = std::round(result->seconds * 1000.0) / 1000.0;
        entry.result = result->ok ? "ok" : "failed";
        // the device's texts are still the engine's string type
        entry.error = platform::Utf16ToUtf8(result->error);
        entry.cause = causeKey(result->cause);
        entry.bytes = static_cast<std::int64_t>(result->bytes);
        entry.interrupted = result->cause == LinkFailure::Stopped;
        entry.extra["pages"] = result->pages;
        if (!upload && result->ok) {
            entry.extra["file"] = fileObject(result->file, result->fileDigest);
        }
        report.entries.push_back(std::move(entry));
    }
    // a preflight and a shard say so; a whole run's report has neither key
    if (plan.dryRun) {
        report.extra["dry_run"] = true;
    }
    if (plan.shard) {
        report.extra["shard"] = std::to_string(plan.shard->index) + "/" + std::to_string(plan.shard->count);
    }
    return platform::RunReportJson(report);
}

std::string reportText(const json& report)
{
    return platform::IndentedJson(report);
}

bool writeReport(std::u16string_view path, const json& report)
{
    return platform::WriteRunReport(platform::Utf16ToUtf8(path), report);
}

}  // namespace larkspan::cli
