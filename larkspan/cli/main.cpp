// larkspan-cli: updates one networked device or a whole fleet from a script, with the window's exchanges.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "larkspan/cli/cli_options.h"
#include "larkspan/cli/cli_texts.h"
#include "larkspan/cli/fleet_runner.h"
#include "larkspan/cli/password_source.h"
#include "larkspan/cli/progress_board.h"
#include "larkspan/cli/run_plan.h"
#include "larkspan/cli/run_report.h"
#include "larkspan/cli/stop_signal.h"
#include "platform/console.h"
#include "platform/interrupt_source.h"
#include "platform/program_arguments.h"
#include "platform/secret_memory.h"
#include "platform/text.h"

namespace {

using namespace larkspan;
using namespace larkspan::cli;

constexpr int kExitOk = 0;
constexpr int kExitDeviceFailed = 1;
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
    return platform::IsTerminal(platform::ConsoleStream::Error) && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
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

    const std::filesystem::path startDir = startDirectory();
    const LarkspanSettings settings = settingsForRun(startDir);

    // every option, file and device is checked before the first connection
    const PlanOutcome planned = planRun(options, settings, language);
    if (!planned.plan) {
        printError(planned.problem);
        return kExitUsage;
    }
    const RunPlan& plan = *planned.plan;
    PasswordOutcome password = obtainPassword(options.passwordFile, language);
    if (password.interrupted) {
        return kExitInterrupted;
    }
    if (!password.password) {
        printError(password.problem);
        return kExitUsage;
    }

    const auto started = std::chrono::system_clock::now();
    ProgressBoard board(plan, !plan.quiet && canDrawLive());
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
