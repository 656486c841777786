// corlette-cli: the Corlette engine for scripts and production stations; see --help.
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "corlette/cli/cli_options.h"
#include "corlette/cli/interrupt_signal.h"
#include "corlette/cli/port_job.h"
#include "corlette/cli/port_listing.h"
#include "corlette/cli/port_names.h"
#include "corlette/cli/progress_display.h"
#include "corlette/cli/run_report.h"
#include "corlette/cli/run_texts.h"
#include "corlette/cli/station_log.h"
#include "corlette/cli/wire_trace.h"
#include "corlette/cli/station.h"
#include "corlette/engine/device_rows.h"
#include "platform/console/console.h"
#include "platform/console/interrupt_source.h"
#include "platform/console/program_arguments.h"
#include "platform/text/text.h"

namespace {

using namespace corlette::cli;
using namespace std::chrono_literals;

constexpr int kExitOk = 0;
constexpr int kExitDeviceFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;
constexpr auto kLoopPeriod = 100ms;
// Checked once per kLoopPeriod pass, so the bar is redrawn at the first pass past 250 ms: with
// passes at 100, 200 and 300 ms, that is the third.
constexpr auto kRedrawPeriod = 250ms;

void PrintLine(std::FILE* stream, const std::string& line)
{
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
}

void PrintRecord(ProgressDisplay& display, const Options& options, const DeviceRecord& record)
{
    // quiet: a board that went well shows only in the summary; what info was asked for is still its output
    if (options.quiet && record.result == DeviceResult::Ok && options.command != Command::Info) {
        return;
    }
    const std::u16string port = record.port;
    const bool identified = (options.command == Command::Info || options.dryRun) && record.result == DeviceResult::Ok;
    if (identified) {
        display.Result(u"port: " + port);
        display.Result(u"device: " + std::u16string(corlette::kDeviceRowNames[record.row]));
        for (const auto& line : record.information) {
            display.Result(line);
        }
        if (options.command == Command::Info) {
            return;
        }
    }
    display.Result(ResultLine(record, options.english));
    if (!record.report.empty() && options.command == Command::Load &&
        (record.row != corlette::kRowPic32 || options.dryRun)) {
        display.Result(port + u"  " + record.report);
    }
    if (record.reset) {
        display.Result(port + u"  " +
                       std::u16string((*record.reset ? text::kResetSent : text::kResetUnanswered).In(options.english)));
    }
}

std::u16string CountText(const platform::Bilingual& text, const BoardCounts& counts, bool english,
                         std::u16string extra = {})
{
    char perHour[32];
    std::snprintf(perHour, sizeof perHour, "%.0f", counts.PerHour());
    return platform::FormatText(text.In(english),
                                {platform::NumberText(static_cast<long long>(counts.ok)),
                                 platform::NumberText(static_cast<long long>(counts.failed)),
                                 platform::Utf8ToUtf16(perHour), std::move(extra)});
}

std::u16string Elapsed(double seconds)
{
    const auto total = static_cast<long long>(seconds + 0.5);
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return platform::Utf8ToUtf16(text);
}

int Run(const Options& options)
{
    const auto started = std::chrono::system_clock::now();
    InstallInterruptHandler();
    // The trace goes to standard error as the conversation goes on: a redrawn block would tear it.
    ProgressDisplay display(platform::IsTerminal(platform::ConsoleStream::Error) && options.verbosity == 0,
                            options.quiet, stderr, stdout, options.english);
    std::unique_ptr<WireTrace> trace;
    if (options.verbosity > 0) {
        trace = std::make_unique<WireTrace>(stderr, options.verbosity);
    }
    StationLog log;
    if (!options.logPath.empty() && !log.Open(options.logPath)) {
        PrintLine(stderr, "corlette-cli: " + platform::Utf16ToUtf8(platform::FormatText(
                                                 text::kLogUnwritable.In(options.english),
                                                 {platform::Utf8ToUtf16(options.logPath)})));
        return kExitUsage;
    }

    const auto runStart = std::chrono::steady_clock::now();
    std::mutex finishedMutex;
    std::deque<DeviceRecord> finished;
    int boards = 0;
    bool logFailed = false;
    Station station(options.watch ? options.count : 0, [&](const DeviceRecord& record) {
        // On the disk before the port goes on to its next board.
        if (!options.logPath.empty() && !log.Append(record, ++boards, std::chrono::system_clock::now())) {
            logFailed = true;
        }
        std::lock_guard lock(finishedMutex);
        finished.push_back(record);
    });

    std::vector<std::unique_ptr<PortJob>> jobs;
    std::vector<std::thread> threads;
    for (const std::string& path : options.portPaths) {
        jobs.push_back(std::make_unique<PortJob>(options, path, station, trace.get()));
    }
    for (auto& job : jobs) {
        threads.emplace_back([&job] { job->Run(); });
    }

    std::vector<DeviceRecord> records;
    BoardCounts counts;
    auto printFinished = [&] {
        std::deque<DeviceRecord> batch;
        {
            std::lock_guard lock(finishedMutex);
            batch.swap(finished);
        }
        if (trace) {
            trace->WriteAll();  // what led to the result comes before it
        }
        for (const DeviceRecord& record : batch) {
            PrintRecord(display, options, record);
            records.push_back(record);
            (record.result == DeviceResult::Ok ? counts.ok : counts.failed) += 1;
            counts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
            if (options.watch) {
                display.Note(CountText(text::kRunningCount, counts, options.english));
            }
        }
    };
    auto lastDraw = std::chrono::steady_clock::now() - kRedrawPeriod;
    for (;;) {
        if (InterruptRequested() && !station.Interrupted()) {
            station.Interrupt();
        }
        printFinished();
        if (trace) {
            trace->WriteEnded();
        }
        std::vector<PortProgress> progress;
        bool allDone = true;
        for (auto& job : jobs) {
            progress.push_back(job->Progress());
            allDone = allDone && progress.back().done;
        }
        if (allDone) {
            break;
        }
        if (std::chrono::steady_clock::now() - lastDraw >= kRedrawPeriod) {
            display.Update(progress);
            lastDraw = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(kLoopPeriod);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    printFinished();
    display.Clear();
    counts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
    if (options.watch) {
        display.Result(CountText(text::kStationSummary, counts, options.english, Elapsed(counts.seconds)));
    }

    bool failed = records.empty();
    for (const DeviceRecord& record : records) {
        failed = failed || record.result != DeviceResult::Ok;
    }
    const bool interrupted = station.Interrupted();
    int exitCode = interrupted ? kExitInterrupted : failed ? kExitDeviceFailed : kExitOk;
    if (logFailed) {
        PrintLine(stderr, "corlette-cli: " + platform::Utf16ToUtf8(platform::FormatText(
                                                 text::kLogUnwritable.In(options.english),
                                                 {platform::Utf8ToUtf16(options.logPath)})));
        if (exitCode == kExitOk) {
            exitCode = kExitDeviceFailed;
        }
    }
    if (!options.reportPath.empty() &&
        !WriteReport(options.reportPath,
                     BuildReport(options, records, interrupted, exitCode, {started, std::chrono::system_clock::now()},
                                 options.watch ? &counts : nullptr))) {
        PrintLine(stderr, "corlette-cli: " + options.reportPath + ": " +
                              (options.english ? "the report could not be written"
                                               : "der Bericht konnte nicht geschrieben werden"));
        if (exitCode == kExitOk) {
            exitCode = kExitDeviceFailed;
        }
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv)
{
    // a closed console window waits for this, so that the report is out before the process ends
    const platform::RunFinishedOnExit runFinished;
    platform::UseUtf8Console();
    platform::ProgramArguments arguments(argc, argv);
    const ParseOutcome parsed = ParseCommandLine(arguments.Count(), arguments.Values());
    std::fputs(parsed.out.c_str(), stdout);
    std::fputs(parsed.err.c_str(), stderr);
    if (!parsed.options) {
        return parsed.exitCode;
    }
    if (parsed.options->command == Command::Ports) {
        const std::vector<platform::PortDetails> ports = ListedPorts();
        if (parsed.options->json) {
            std::fputs(PortListingJson(ports).c_str(), stdout);
        } else {
            for (const std::string& line : PortListingLines(ports)) {
                PrintLine(stdout, line);
            }
        }
        // a port left out for lack of permission is named on standard error, with the remedy
        for (const std::u16string& hint : PortAccessHints(parsed.options->english)) {
            PrintLine(stderr, "corlette-cli: " + platform::Utf16ToUtf8(hint));
        }
        return kExitOk;
    }
    const int exitCode = Run(*parsed.options);
    RemoveStreamCopy(*parsed.options);
    return exitCode;
}
