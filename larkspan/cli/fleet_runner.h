#pragma once

#include <optional>
#include <string>
#include <vector>

#include "larkspan/cli/device_run.h"
#include "larkspan/cli/progress_board.h"
#include "larkspan/cli/run_plan.h"

namespace larkspan::cli {

struct FleetOutcome {
    /// By device; nothing for a device that was never started because of a stop.
    std::vector<std::optional<DeviceResult>> results;
    bool interrupted = false;
};

/// Serves the plan's devices, `plan.jobs` at once, each on a thread of its own and independent of the others.
/// After Ctrl+C no further device is started, and the running ones end at their next safe point.
FleetOutcome runFleet(const RunPlan& plan, const std::u16string& password, ProgressBoard& board,
                      const SessionTimeouts& timeouts = {});

}  // namespace larkspan::cli
