#include "corlette/cli/run_report.h"

#include <cstdio>
#include <optional>

#include "platform/json_text.h"
#include "corlette/engine/control_ids.h"
#include "platform/files.h"
#include "platform/sha256.h"
#include "platform/text.h"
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
            return "interrupted_after_copy";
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

/// The readout's file: its path, and its size and digest when it can be read.
nlohmann::json WrittenFileEntry(const std::string& path)
{
    nlohmann::json file{{"path", path}};
    const platform::FileDigest digest = platform::Sha256OfFile(path);
    if (digest.error == platform::FileError::None) {
        file["size"] = digest.size;
        file["sha256"] = platform::ToHex(digest.digest);
    }
    return file;
}

/// The firmware file of a load or verify: its path, and the size and digest of what the devices got, as
/// each transfer read the file at its start. When the file changed between two devices there is no one
/// image: each device's entry names its own.
nlohmann::json SentFileEntry(const std::string& path, const std::vector<DeviceRecord>& devices)
{
    nlohmann::json file{{"path", path}};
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
        file.update(ImageEntry(*common));
    }
    return file;
}

std::string StartText(const DeviceRecord& device)
{
    if (!device.start) {
        return {};
    }
    return IsoUtcText(std::chrono::time_point_cast<std::chrono::milliseconds>(*device.start));
}

}  // namespace

std::string IsoUtcText(std::chrono::system_clock::time_point moment)
{
    using namespace std::chrono;
    const auto milliseconds = floor<std::chrono::milliseconds>(moment);
    const auto day = floor<days>(milliseconds);
    const year_month_day date(day);
    const hh_mm_ss time(milliseconds - day);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

nlohmann::json DeviceEntry(const DeviceRecord& device)
{
    nlohmann::json identification = nlohmann::json::object();
    for (const auto& [key, value] : device.identification) {
        identification[platform::Utf16ToUtf8(key)] = platform::Utf16ToUtf8(value);
    }
    nlohmann::json entry{
        {"port", platform::Utf16ToUtf8(device.port)},
        {"device_row", device.row},
        {"device", platform::Utf16ToUtf8(kDeviceRowNames[device.row])},
        {"identification", identification},
        {"result", ResultName(device.result)},
        {"error", platform::Utf16ToUtf8(device.error)},
        {"bytes", static_cast<std::int64_t>(device.bytes)},
        {"seconds", device.seconds},
        {"start", StartText(device)},
    };
    if (device.image) {
        entry["file"] = ImageEntry(*device.image);
    }
    if (!device.report.empty()) {
        entry["device_report"] = platform::Utf16ToUtf8(device.report);
    }
    if (device.reset) {
        entry["reset"] = *device.reset;
    }
    return entry;
}

nlohmann::json BuildReport(const Options& options, const std::vector<DeviceRecord>& devices, bool interrupted,
                           int exitCode, const BoardCounts* counts)
{
    nlohmann::json entries = nlohmann::json::array();
    for (const DeviceRecord& device : devices) {
        entries.push_back(DeviceEntry(device));
    }
    nlohmann::json report{
        {"tool", "corlette-cli"},
        {"version", QV_VERSION},
        {"command", platform::Utf16ToUtf8(CommandName(options.command))},
        {"devices", entries},
        {"interrupted", interrupted},
        {"exit_code", exitCode},
    };
    if (!options.file.empty()) {
        report["file"] = options.command == Command::Readout ? WrittenFileEntry(options.file)
                                                             : SentFileEntry(options.file, devices);
        if (!options.streamCopy.empty()) {
            report["file"]["path"] = options.fileGiven;  // standard input or a pipe, not the copy taken of it
        }
    }
    if (counts != nullptr) {
        report["counts"] = {{"ok", counts->ok}, {"failed", counts->failed}, {"per_hour", counts->PerHour()}};
    }
    if (options.dryRun) {
        report["dry_run"] = true;
    }
    return report;
}

bool WriteReport(const std::string& path, const nlohmann::json& report)
{
    return platform::WriteWholeFile(path, platform::IndentedJson(report)) == platform::FileError::None;
}

}  // namespace corlette::cli
