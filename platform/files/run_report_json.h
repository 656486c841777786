#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// The version of the report's shape, its "schema" key: raised when a key goes or changes its meaning (new
/// keys may come without it).
inline constexpr int kRunReportSchema = 1;

/// The file of a run: its name as the run took it, and the size and SHA-256 (lower-case hex) of the bytes
/// sent, or of the file written, when known.
struct ReportFile {
    std::string name;
    std::optional<std::int64_t> size;
    std::string sha256;  ///< empty: not known
};

/// One device or board of a run, as both command-line tools describe it; every text UTF-8.
struct ReportEntry {
    /// What names the device: host and port, or port and identification.
    nlohmann::json id = nlohmann::json::object();
    /// Nothing for a device that never started.
    std::optional<std::chrono::system_clock::time_point> started;
    double seconds = 0;
    std::string result;  ///< "ok", "failed", "interrupted", "not-started", or a tool's own word
    std::string error;   ///< one line; empty when ok
    std::string cause;   ///< a stable word for why it failed; empty when ok or not known
    std::int64_t bytes = 0;
    /// Stopped by Ctrl+C: the error then says "interrupted", whatever else it says.
    bool interrupted = false;
    /// The tool's own keys of the entry, beside the common ones.
    nlohmann::json extra = nlohmann::json::object();
};

/// A whole run.
struct RunReport {
    std::string tool;
    std::string version;
    std::string command;
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
    int exitCode = 0;
    bool interrupted = false;
    std::optional<ReportFile> file;
    std::vector<ReportEntry> entries;
    /// Counts of the tool's own, added to those of each result.
    nlohmann::json extraCounts = nlohmann::json::object();
    /// The tool's own top-level keys.
    nlohmann::json extra = nlohmann::json::object();
};

/// The report's document: "schema", tool, version, command, started, ended, exit_code, interrupted, file,
/// devices (one entry each, in the run's order) and counts (one per result word, "-" as "_", and total).
nlohmann::json RunReportJson(const RunReport& report);

/// A moment as ISO 8601 in UTC with milliseconds and its zone ("2026-03-01T08:15:30.250Z").
std::string IsoUtcText(std::chrono::system_clock::time_point moment);

/// Writes `report` to `path` (UTF-8) as a whole: a temporary file beside it, every write checked, renamed
/// into place once complete; false when it could not be written.
bool WriteRunReport(const std::string& path, const nlohmann::json& report);

}  // namespace platform
