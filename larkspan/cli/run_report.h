#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <string_view>

#include "larkspan/cli/fleet_runner.h"
#include "larkspan/cli/run_plan.h"

namespace larkspan::cli {

/// When a run began and ended.
struct RunTimes {
    std::chrono::system_clock::time_point started;
    std::chrono::system_clock::time_point ended;
};

/// The machine-readable account of a run in the shape both command-line tools share: one entry per device of
/// the inventory (id: host and port; those never started as "not-started"), the file, the counts. Its keys
/// stay stable for scripts. The password is never in it.
nlohmann::json buildReport(const RunPlan& plan, const FleetOutcome& outcome, int exitCode,
                           const RunTimes& times);

/// The report as its file holds it: UTF-8, keys in order, four blanks a level, a line end after the last
/// brace.
std::string reportText(const nlohmann::json& report);

/// Writes the report as a whole: a temporary file beside `path`, renamed into place once complete.
bool writeReport(std::u16string_view path, const nlohmann::json& report);

}  // namespace larkspan::cli
