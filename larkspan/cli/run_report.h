#pragma once

#include <QJsonObject>
#include <QString>

#include "larkspan/cli/fleet_runner.h"
#include "larkspan/cli/run_plan.h"

namespace larkspan::cli {

/// The machine-readable account of a run; its keys stay stable for scripts. The password is never in it.
QJsonObject buildReport(const RunPlan& plan, const FleetOutcome& outcome);

/// Writes the report as a whole: a temporary file beside `path`, renamed into place once complete.
bool writeReport(const QString& path, const QJsonObject& report);

}  // namespace larkspan::cli
