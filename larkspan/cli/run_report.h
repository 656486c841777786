#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "larkspan/cli/fleet_runner.h"
#include "larkspan/cli/run_plan.h"

namespace larkspan::cli {

/// The machine-readable account of a run; its keys stay stable for scripts. The password is never in it.
nlohmann::json buildReport(const RunPlan& plan, const FleetOutcome& outcome);

/// The report as its file holds it: UTF-8, keys in order, four blanks a level, a line end after the last
/// brace.
std::string reportText(const nlohmann::json& report);

/// Writes the report as a whole: a temporary file beside `path`, renamed into place once complete.
bool writeReport(std::u16string_view path, const nlohmann::json& report);

}  // namespace larkspan::cli
