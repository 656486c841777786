// larkspan-cli: updates one networked device or a whole fleet from a script, with the window's exchanges.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "larkspan/cli/cli_options.h"
#include "larkspan/cli/cli_texts.h"
#include "larkspan/cli/file_limit.h"
#include "larkspan/cli/fleet_runner.h"
#include "larkspan/cli/password_source.h"
#include "larkspan/cli/progress_board.h"
#include "larkspan/cli/report_merge.h"
#include "larkspan/cli/run_plan.h"
#include "larkspan/cli/run_report.h"
#include "larkspan/cli/run_texts.h"
#include "larkspan/cli/stop_signal.h"
#include "platform/console/console.h"
#include "platform/files/files.h"
#include "platform/console/interrupt_source.h"
#include "platform/process/open_file_limit.h"
#include "platform/console/program_arguments.h"
#include "platform/process/secret_memory.h"
#include "platform/text/text.h"

namespace {

using namespace larkspan;
using namespace larkspan::cli;

constexpr int kExitOk = 0;
constexpr int kExitDeviceFailed = 1;
// main returns this itself only before runFleet, so no device has been connected to.
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = platform::kInterruptedExitCode;

void printError(std::u16string_view text)
{
    platform::WriteConsoleText(platform::ConsoleStream::Error,
                               u"larkspan-cli: " + std::u16string(text) + u'\n');
}

/// A live display needs a terminal on standard error that can move its cursor.
bool canDrawLive()
{
    const char* term = std::getenv("TERM");
    // The display's escape sequences go to standard error, so that stream is tested and not
    // standard output; an unset, empty or "dumb" TERM also turns the display off.
    return platform::IsTerminal(platform::ConsoleStream::Error) && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

/// A report larger than this is no report of larkspan-cli's.
constexpr std::size_t kReportLimit = 64u * 1024 * 1024;

/// merge-reports: the shards' reports joined into one file, written whole or not at all.
int mergeReportFiles(const CliOptions& options, Language language)
{
    std::vector<NamedReport> reports;
    for (const std::string& name : options.mergeInputs) {
        const platform::FileContents file = platform::ReadWholeFile(name, kReportLimit);
        NamedReport report{platform::Utf8ToUtf16(name), nlohmann::json()};
        if (file.error == platform::FileError::None) {
            report.report = nlohmann::json::parse(file.bytes, nullptr, false);
        }
        if (report.report.is_discarded()) {
            report.report = nlohmann::json();
        }
        reports.push_back(std::move(report));
    }
    const MergeOutcome merged = mergeReports(reports, language);
    if (!merged.report) {
        printError(merged.problem);
        return kExitUsage;
    }
    const std::u16string output = platform::Utf8ToUtf16(options.mergeOutput);
    if (!writeReport(output, *merged.report)) {
        printError(run_text::say(run_text::kMergeWriteFailed, language, {output}));
        return kExitDeviceFailed;
    }
    if (!options.quiet) {
        const nlohmann::json& report = *merged.report;
        const auto count = [&report](const char* key) {
            const nlohmann::json value = report.value("counts", nlohmann::json::object()).value(key, nlohmann::json());
            return platform::NumberText(value.is_number_integer() ? value.get<long long>() : 0LL);
        };
        const std::string line =
            platform::Utf16ToUtf8(run_text::say(
                run_text::kMerged, language,
                {platform::NumberText(static_cast<long long>(reports.size())),
                 platform::NumberText(static_cast<long long>(report.value("devices", nlohmann::json::array()).size())),
                 count("ok"), count("failed")})) +
            '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return kExitOk;
}

/// The open-file limit raised as far as the run needs and allowed; the devices at once it allows, or 0.
int jobsForFileLimit(const RunPlan& plan)
{
    const int jobs = static_cast<int>(std::min(plan.devices.size(), static_cast<size_t>(std::max(1, plan.jobs))));
    const platform::OpenFileLimit limit = platform::RaiseOpenFileLimit(filesNeeded(jobs));
    const int allowed = jobsWithin(jobs, limit);
    if (allowed == 0) {
        printError(run_text::say(run_text::kFileLimitTooLow, plan.language,
                                 {platform::NumberText(static_cast<long long>(limit.soft))}));
    } else if (allowed < jobs) {
        printError(run_text::say(run_text::kFileLimitLowered, plan.language,
                                 {platform::NumberText(static_cast<long long>(limit.soft)),
                                  platform::NumberText(static_cast<long long>(allowed)),
                                  platform::NumberText(static_cast<long long>(jobs))}));
    }
    return allowed;
}

}  // namespace

int main(int argc, char* argv[])
{
    // a closed console window waits for this, so that the report is out before the process ends
    const platform::RunFinishedOnExit runFinished;
    // before any password is read: none of it may end up in a core file
    platform::KeepMemoryOutOfCoreDumps();
    platform::UseUtf8Console();
    installStopHandler();
    platform::ProgramArguments arguments(argc, argv);
    const ParsedCommandLine parsed = parseCommandLine(arguments.Count(), arguments.Values());
    if (!parsed.options) {
        return parsed.exitCode;
    }
    const CliOptions& options = *parsed.options;
    const Language language = chooseLanguage(options.lang);
    if (options.command == Command::MergeReports) {
        return mergeReportFiles(options, language);
    }

    const std::filesystem::path startDir = startDirectory();
    const LarkspanSettings settings = settingsForRun(startDir);

    // every option, file and device is checked before the first connection
    PlanOutcome planned = planRun(options, settings, language);
    if (!planned.plan) {
        printError(planned.problem);
        return kExitUsage;
    }
    RunPlan& plan = *planned.plan;
    // a fleet past the open-file limit would fail device by device; it runs fewer at once, or not at all
    plan.jobs = jobsForFileLimit(plan);
    if (plan.jobs == 0) {
        return kExitUsage;
    }
    PasswordOutcome password = obtainPassword(options.passwordFile, language);
    if (password.interrupted) {
        return kExitInterrupted;
    }
    if (!password.password) {
        printError(password.problem);
        return kExitUsage;
    }

    const auto started = std::chrono::system_clock::now();
    // a trace on standard error leaves no room for a live display there
    ProgressBoard board(plan, !plan.quiet && plan.verbosity == 0 && canDrawLive());
    const FleetOutcome outcome = runFleet(plan, *password.password, board);
    platform::WipeText(*password.password);
    int ok = 0;
    int failed = 0;
    int notStarted = 0;
    for (const auto& result : outcome.results) {
        if (!result) {
            ++notStarted;
        } else {
            (result->ok ? ok : failed) += 1;
        }
    }
    board.finish(ok, failed, notStarted);

    int exitCode = outcome.interrupted ? kExitInterrupted : failed > 0 ? kExitDeviceFailed : kExitOk;
    if (plan.reportFile &&
        !writeReport(*plan.reportFile,
                     buildReport(plan, outcome, exitCode, {started, std::chrono::system_clock::now()}))) {
        printError(platform::FormatText(text::kReportFailed.In(language), {*plan.reportFile}));
        if (exitCode == kExitOk) {
            exitCode = kExitDeviceFailed;  // a run whose account is missing did not succeed
        }
    }
    return exitCode;
}
