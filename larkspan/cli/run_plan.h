#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "larkspan/cli/cli_options.h"
#include "larkspan/cli/device_list.h"
#include "larkspan/cli/file_digest.h"
#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/engine/text_table.h"

namespace larkspan::cli {

/// Everything a run needs, checked before any device is contacted. Paths are texts like every other (UTF-16),
/// made absolute and clean; they become UTF-8 where they reach the file system.
struct RunPlan {
    Command command = Command::Upload;
    Language language = Language::English;
    std::vector<DeviceTarget> devices;
    /// Per device: the file to upload (the same for all) or the download target.
    std::vector<std::u16string> files;
    /// FILE as given on the command line.
    std::u16string fileArgument;
    /// The upload file's size and SHA-256.
    std::optional<FileDigest> uploadDigest;
    /// The upload file's bytes, read once for all devices of the run.
    std::shared_ptr<const std::vector<char>> uploadImage;
    int jobs = 4;
    bool quiet = false;
    /// Connect and log in to each device, then close: no mode request.
    bool dryRun = false;
    /// 0: no trace; more: the exchanges' diagnostic lines on standard error.
    int verbosity = 0;
    /// The slice of the inventory this run serves, when it is one of several.
    std::optional<Shard> shard;
    std::optional<std::u16string> reportFile;
    /// Larkspan.ini as read, never written.
    LarkspanSettings settings;
};

struct PlanOutcome {
    std::optional<RunPlan> plan;
    std::u16string problem;  ///< a usage or input error in the user's language
};

/// Larkspan.ini of `startDir` as a run takes it: read only, and with an empty host unless the file names one
/// (a run never falls back to a built-in device address).
LarkspanSettings settingsForRun(const std::filesystem::path& startDir);

/// Checks every option, file and device of the command line against `settings` (the read-only Larkspan.ini)
/// and builds the run; the first problem found ends the planning.
PlanOutcome planRun(const CliOptions& options, const LarkspanSettings& settings, Language language);

/// FILE with "{host}" and "{port}" replaced for `device`.
std::u16string targetFor(std::u16string_view pattern, const DeviceTarget& device);

}  // namespace larkspan::cli
