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
#include "corlette/cli/station.h"
#include "corlette/engine/control_ids.h"
#include "platform/console.h"
#include "platform/interrupt_source.h"
#include "platform/program_arguments.h"
#include "platform/text.h"

namespace {

using namespace corlette::cli;
using namespace std::chrono_literals;

constexpr int kExitOk = 0;
constexpr int kExitDeviceFailed = 1;
constexpr int kExitInterrupted = 130;
constexpr auto kLoopPeriod = 100ms;
constexpr auto kRedrawPeriod = 250ms;

void PrintLine(std::FILE* stream, const std::string& line)
{
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
}

void PrintRecord(ProgressDisplay& display, const Options& options, const DeviceRecord& record)
{
    const std::u16string port = record.port;
    if (options.command == Command::Info && record.result == DeviceResult::Ok) {
        display.Result(u"port: " + port);
        display.Result(u"device: " + std::u16string(corlette::kDeviceRowNames[record.row]));
        for (const auto& line : record.information) {
            display.Result(line);
        }
        return;
    }
    display.Result(ResultLine(record, options.english));
    if (!record.report.empty() && options.command == Command::Load && record.row != corlette::kRowPic32) {
        display.Result(port + u"  " + record.report);
    }
}

int Run(const Options& options)
{
    const auto started = std::chrono::system_clock::now();
    InstallInterruptHandler();
    ProgressDisplay display(platform::IsTerminal(platform::ConsoleStream::Error), options.quiet, stderr,
                            stdout);

    std::mutex finishedMutex;
    std::deque<DeviceRecord> finished;
    Station station(options.watch ? options.count : 0, [&](const DeviceRecord& record) {
        std::lock_guard lock(finishedMutex);
        finished.push_back(record);
    });

    std::vector<std::unique_ptr<PortJob>> jobs;
    std::vector<std::thread> threads;
    for (const std::string& path : options.portPaths) {
        jobs.push_back(std::make_unique<PortJob>(options, path, station));
    }
    for (auto& job : jobs) {
        threads.emplace_back([&job] { job->Run(); });
    }

    std::vector<DeviceRecord> records;
    auto printFinished = [&] {
        std::deque<DeviceRecord> batch;
        {
            std::lock_guard lock(finishedMutex);
            batch.swap(finished);
        }
        for (const DeviceRecord& record : batch) {
            PrintRecord(display, options, record);
            records.push_back(record);
        }
    };
    auto lastDraw = std::chrono::steady_clock::now() - kRedrawPeriod;
    for (;;) {
        if (InterruptRequested() && !station.Interrupted()) {
            station.Interrupt();
        }
        printFinished();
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

    bool failed = records.empty();
    for (const DeviceRecord& record : records) {
        failed = failed || record.result != DeviceResult::Ok;
    }
    const bool interrupted = station.Interrupted();
    int exitCode = interrupted ? kExitInterrupted : failed ? kExitDeviceFailed : kExitOk;
    if (!options.reportPath.empty() &&
        !WriteReport(options.reportPath, BuildReport(options, records, interrupted, exitCode,
                                                     {started, std::chrono::system_clock::now()}))) {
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
    return Run(*parsed.options);
}
