#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "corlette/cli/cli_options.h"
#include "corlette/cli/device_record.h"
#include "platform/files/run_report_json.h"

namespace corlette::cli {

using platform::IsoUtcText;

/// When a run began and ended.
struct RunTimes {
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
};

/// The machine-readable record of a run in the shape both command-line tools share: tool, version, command,
/// times, exit code, the file (name, size, SHA-256) and one entry per device (id: port and identification;
/// start, seconds, result, error, bytes; the device row and what the device reported), and the counts. Its
/// keys stay; the human text may change.
nlohmann::json BuildReport(const Options& options, const std::vector<DeviceRecord>& devices, bool interrupted,
                           int exitCode, const RunTimes& times, const BoardCounts* counts = nullptr);

/// One device's port, identification, result and error, as the report names them.
nlohmann::json DeviceEntry(const DeviceRecord& device);

/// Writes `report` to `path` (UTF-8) through a temporary file that replaces the old one only when complete;
/// false when it could not be written.
bool WriteReport(const std::string& path, const nlohmann::json& report);

}  // namespace corlette::cli
