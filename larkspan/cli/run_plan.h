#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

#include "larkspan/cli/cli_options.h"
#include "larkspan/cli/device_list.h"
#include "larkspan/cli/file_digest.h"
#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/engine/text_table.h"

namespace larkspan::cli {

/// Everything a run needs, checked before any device is contacted.
struct RunPlan {
    Command command = Command::Upload;
    Language language = Language::English;
    std::vector<DeviceTarget> devices;
    /// Per device: the file to upload (the same for all) or the download target.
    std::vector<QString> files;
    /// FILE as given on the command line.
    QString fileArgument;
    /// The upload file's size and SHA-256.
    std::optional<FileDigest> uploadDigest;
    int jobs = 4;
    bool quiet = false;
    std::optional<QString> reportFile;
    /// Larkspan.ini as read, never written.
    LarkspanSettings settings;
};

struct PlanOutcome {
    std::optional<RunPlan> plan;
    QString problem;  ///< a usage or input error in the user's language
};

/// Larkspan.ini of `startDir` as a run takes it: read only, and with an empty host unless the file names one
/// (a run never falls back to a built-in device address).
LarkspanSettings settingsForRun(const std::filesystem::path& startDir);

/// Checks every option, file and device of the command line against `settings` (the read-only Larkspan.ini)
/// and builds the run; the first problem found ends the planning.
PlanOutcome planRun(const CliOptions& options, const LarkspanSettings& settings, Language language);

/// FILE with "{host}" and "{port}" replaced for `device`.
QString targetFor(const QString& pattern, const DeviceTarget& device);

}  // namespace larkspan::cli
