#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "corlette/cli/cli_options.h"
#include "corlette/cli/device_record.h"

namespace corlette::cli {

/// The machine-readable record of a run: tool, version, command, the file (path, size, SHA-256) and one
/// entry per device (port, device row, identification fields, result, error text, bytes, seconds, start
/// time). Its keys stay; the human text may change.
nlohmann::json BuildReport(const Options& options, const std::vector<DeviceRecord>& devices, bool interrupted,
                           int exitCode, const BoardCounts* counts = nullptr);

/// One device's entry of the report.
nlohmann::json DeviceEntry(const DeviceRecord& device);

/// Writes `report` to `path` (UTF-8) through a temporary file that replaces the old one only when complete;
/// false when it could not be written.
bool WriteReport(const std::string& path, const nlohmann::json& report);

/// A moment as ISO 8601 in UTC with milliseconds ("2026-03-01T08:15:30.250Z").
std::string IsoUtcText(std::chrono::system_clock::time_point moment);

}  // namespace corlette::cli
