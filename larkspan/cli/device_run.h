#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "larkspan/cli/device_list.h"
#include "larkspan/cli/file_digest.h"
#include "larkspan/cli/run_plan.h"
#include "larkspan/cli/terminal_device_ui.h"
#include "larkspan/engine/link_failure.h"
#include "larkspan/engine/session_timeouts.h"

namespace larkspan::cli {

/// How one device's run ended.
struct DeviceResult {
    DeviceTarget device;
    bool ok = false;
    /// What the window would have shown in its "Error" box; empty when ok.
    std::u16string error;
    /// Why the connection failed, when that is what ended the run.
    LinkFailure cause = LinkFailure::None;
    size_t bytes = 0;
    /// Logged in and closed again without a mode request.
    bool dryRun = false;
    int pages = 0;
    double seconds = 0;
    /// When the device's run began.
    std::optional<std::chrono::system_clock::time_point> started;
    /// A download's target with the size and SHA-256 of what it now holds, once ok.
    std::u16string file;
    std::optional<FileDigest> fileDigest;
};

/// Logs in to `device` and runs the plan's transfer with the same exchanges as the window; blocks until the
/// device is done (every wait bounded by `timeouts`). Shares nothing mutable with other devices' runs.
DeviceResult runDevice(const RunPlan& plan, size_t index, const std::u16string& password,
                       const TerminalDeviceUi::ProgressCallback& onProgress,
                       const SessionTimeouts& timeouts = {});

}  // namespace larkspan::cli
