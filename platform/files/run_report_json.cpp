/*
 * Turns a RunReport into one JSON document and writes it as indented text. RunReportJson goes over
 * the entries once, building the device list and the count per result word together, then lays the
 * common keys over the tool's own. Both levels follow the same rule: extra keys come first, so a
 * common key of the same name wins. WriteRunReport takes the finished JSON and leaves the file
 * handling to WriteWholeFile.
 */
#include "platform/files/run_report_json.h"

#include <cstdio>

#include "platform/files/files.h"
#include "platform/text/json_text.h"

namespace platform {

namespace {

/// A result word as a key of the counts: "not-started" counts under "not_started".
std::string CountKey(std::string result)
{
    for (char& c : result) {
        if (c == '-') {
            c = '_';
        }
    }
    return result;
}

// A text that already has the word stays as it is, so it is not said twice; "port closed" becomes
// "interrupted: port closed", and an empty text just "interrupted".
std::string InterruptedError(const std::string& error)
{
    if (error.find("interrupted") != std::string::npos) {
        return error;
    }
    return error.empty() ? std::string("interrupted") : "interrupted: " + error;
}

nlohmann::json EntryJson(const ReportEntry& entry)
{
    // The tool's keys are the base that the assignments below write over; an `extra` that is not
    // an object is ignored.
    nlohmann::json json = entry.extra.is_object() ? entry.extra : nlohmann::json::object();
    json["id"] = entry.id;
    json["started"] = entry.started ? nlohmann::json(IsoUtcText(*entry.started)) : nlohmann::json(nullptr);
    json["seconds"] = entry.seconds;
    json["result"] = entry.result;
    json["error"] = entry.interrupted ? InterruptedError(entry.error) : entry.error;
    json["cause"] = entry.cause;
    json["bytes"] = entry.bytes;
    return json;
}

}  // namespace

nlohmann::json RunReportJson(const RunReport& report)
{
    nlohmann::json devices = nlohmann::json::array();
    // the common words are always counted, so that a script finds them at zero
    nlohmann::json counts{{"ok", 0}, {"failed", 0}, {"interrupted", 0}, {"not_started", 0}};
    for (const ReportEntry& entry : report.entries) {
        devices.push_back(EntryJson(entry));
        const std::string key = CountKey(entry.result);
        // A word not seen before starts from 0 here, so a tool's own result word gets its key with
        // its first entry.
        counts[key] = counts.value(key, 0) + 1;
    }
    counts["total"] = report.entries.size();
    if (report.extraCounts.is_object()) {
        // Merged after the tally, so here the tool's number replaces a count of the same name,
        // "total" included.
        counts.update(report.extraCounts);
    }
    nlohmann::json json = report.extra.is_object() ? report.extra : nlohmann::json::object();
    json["schema"] = kRunReportSchema;
    json["tool"] = report.tool;
    json["version"] = report.version;
    json["command"] = report.command;
    json["started"] = IsoUtcText(report.started);
    json["ended"] = IsoUtcText(report.ended);
    json["exit_code"] = report.exitCode;
    json["interrupted"] = report.interrupted;
    if (report.file) {
        nlohmann::json file{{"name", report.file->name}};
        if (report.file->size) {
            file["size"] = *report.file->size;
        }
        if (!report.file->sha256.empty()) {
            file["sha256"] = report.file->sha256;
        }
        json["file"] = std::move(file);
    }
    json["devices"] = std::move(devices);
    json["counts"] = std::move(counts);
    return json;
}

std::string IsoUtcText(std::chrono::system_clock::time_point moment)
{
    using namespace std::chrono;
    // floor rounds towards the past even before 1970, which keeps the time of day from going
    // negative: one millisecond before the epoch gives 1969-12-31T23:59:59.999Z.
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

bool WriteRunReport(const std::string& path, const nlohmann::json& report)
{
    return WriteWholeFile(path, IndentedJson(report)) == FileError::None;
}

}  // namespace platform
