#include "corlette/cli/run_report.h"

#include <cstdint>
#include <optional>

#include "corlette/engine/device_rows.h"
#include "platform/files/files.h"
#include "platform/files/sha256.h"
#include "platform/text/text.h"
#include "qv_version.h"

namespace corlette::cli {

namespace {

std::string ResultName(DeviceResult result)
{
    switch (result) {
        case DeviceResult::Ok:
            return "ok";
        case DeviceResult::Failed:
            return "failed";
        case DeviceResult::Interrupted:
            return "interrupted";
        case DeviceResult::InterruptedAfterCopy:
            return "interrupted-after-copy";
        case DeviceResult::Unconfirmed:
            return "unconfirmed";
    }
    return {};
}

/// The size and digest of what a transfer read.
nlohmann::json ImageEntry(const ImageDigest& image)
{
    return {{"size", static_cast<std::int64_t>(image.size)}, {"sha256", platform::ToHex(image.sha256)}};
}

/// The readout's file: its name, and its size and digest when it can be read.
platform::ReportFile WrittenFile(const std::string& path)
{
    platform::ReportFile file{path, std::nullopt, {}};
    const platform::FileDigest digest = platform::Sha256OfFile(path);
    if (digest.error == platform::FileError::None) {
        file.size = static_cast<std::int64_t>(digest.size);
        file.sha256 = platform::ToHex(digest.digest);
    }
    return file;
}

/// The firmware file of a load or verify: its name, and the size and digest of what the devices got, as
/// each transfer read the file at its start. When the file changed between two devices there is no one
/// image: each device's entry names its own.
platform::ReportFile SentFile(const std::string& path, const std::vector<DeviceRecord>& devices)
{
    platform::ReportFile file{path, std::nullopt, {}};
    std::optional<ImageDigest> common;
    for (const DeviceRecord& device : devices) {
        if (!device.image) {
            continue;
        }
        if (common && *common != *device.image) {
            return file;
        }
        common = device.image;
    }
    if (common) {
        file.size = static_cast<std::int64_t>(common->size);
        file.sha256 = platform::ToHex(common->sha256);
    }
    return file;
}

platform::ReportEntry Entry(const DeviceRecord& device)
{
    nlohmann::json identification = nlohmann::json::object();
    for (const auto& [key, value] : device.identification) {
        identification[platform::Utf16ToUtf8(key)] = platform::Utf16ToUtf8(value);
    }
    platform::ReportEntry entry;
    entry.id = {{"port", platform::Utf16ToUtf8(device.port)}, {"identification", std::move(identification)}};
    entry.started = device.start;
    entry.seconds = device.seconds;
    entry.result = ResultName(device.result);
    entry.error = platform::Utf16ToUtf8(device.error);
    entry.bytes = device.bytes;
    entry.interrupted =
        device.result == DeviceResult::Interrupted || device.result == DeviceResult::InterruptedAfterCopy;
    entry.extra = {
        {"device_row", device.row},
        {"device", platform::Utf16ToUtf8(kDeviceRowNames[device.row])},
    };
    if (device.image) {
        entry.extra["file"] = ImageEntry(*device.image);
    }
    if (!device.report.empty()) {
        entry.extra["device_report"] = platform::Utf16ToUtf8(device.report);
    }
    if (device.reset) {
        entry.extra["reset"] = *device.reset;
    }
    return entry;
}

}  // namespace

nlohmann::json DeviceEntry(const DeviceRecord& device)
{
    const platform::ReportEntry entry = Entry(device);
    return {{"port", entry.id["port"]},
            {"identification", entry.id["identification"]},
            {"result", entry.result},
            {"error", entry.error}};
}

nlohmann::json BuildReport(const Options& options, const std::vector<DeviceRecord>& devices, bool interrupted,
                           int exitCode, const RunTimes& times, const BoardCounts* counts)
{
    platform::RunReport report;
    report.tool = "corlette-cli";
    report.version = QV_VERSION;
    report.command = platform::Utf16ToUtf8(CommandName(options.command));
    report.started = times.started;
    report.ended = times.ended;
    report.exitCode = exitCode;
    report.interrupted = interrupted;
    if (!options.file.empty()) {
        report.file =
            options.command == Command::Readout ? WrittenFile(options.file) : SentFile(options.file, devices);
        if (!options.streamCopy.empty()) {
            report.file->name = options.fileGiven;  // standard input or a pipe, not the copy taken of it
        }
    }
    for (const DeviceRecord& device : devices) {
        report.entries.push_back(Entry(device));
    }
    if (counts != nullptr) {
        report.extraCounts["per_hour"] = static_cast<std::int64_t>(counts->PerHour() + 0.5);
    }
    if (options.dryRun) {
        report.extra["dry_run"] = true;
    }
    return platform::RunReportJson(report);
}

bool WriteReport(const std::string& path, const nlohmann::json& report)
{
    return platform::WriteRunReport(path, report);
}

}  // namespace corlette::cli
