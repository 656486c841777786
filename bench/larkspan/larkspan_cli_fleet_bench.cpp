// larkspan-cli on a fleet: 32 simulated devices on 127.0.0.1 that answer every page after about 2 ms (a
// device on a LAN), 64 KiB each, --jobs 8, against one device alone measured in the same run. With eight
// devices served at once the fleet should take about 32 / 8 times one device; the ratio says how close it
// comes.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/network/larkspan_device_sim.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// With 32 devices and 8 jobs the ideal run is 32 / 8 = 4 times one device. Both numbers also go
// into the printed text, and kJobs is passed on as --jobs, so changing them here keeps the run and
// the report in step.
constexpr int kDevices = 32;
constexpr int kJobs = 8;
constexpr size_t kImageBytes = 64 * 1024;
// An odd count gives the median a true middle element: 3 / 2 = index 1 of the sorted times.
constexpr int kSingleRounds = 3;
// The fleet may take up to 15 % longer than the ideal. The targets are only printed; missing one
// does not change the exit code.
constexpr double kTargetRatio = 1.15;
constexpr double kTargetPeakMiB = 64;

// The defaults describe a run that never started: exitCode -1 fails the callers' test for 0.
struct Measurement {
    double seconds = 0;
    double peakMiB = 0;
    int exitCode = -1;
};

/// Runs larkspan-cli with `args` in `dir`, its output dropped; wall time and peak resident memory of the
/// child.
Measurement runCli(const std::filesystem::path& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> all = {LARKSPAN_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv holds pointers into the strings of `all`, so `all` must neither grow nor go out of
    // scope before the spawn.
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error stays inherited, so the child's error messages still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child inherits the working directory, which lets the arguments name fw.spic32 and
    // devices.txt without a path. It changes for this process too, and main has to leave the
    // directory before deleting it.
    std::filesystem::current_path(dir);

    Measurement measurement;
    const auto start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly. The measurement then goes back with its
    // defaults.
    if (spawned != 0) {
        return measurement;
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
    // largest peak of all children so far, mixing the single runs into the fleet's figure.
    wait4(pid, &status, 0, &usage);
    measurement.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    measurement.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    // A child ended by a signal has no exit status and counts as -1.
    measurement.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return measurement;
}

}  // namespace

int main()
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/larkspan-cli-bench.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = pattern;
    {
        std::string image(kImageBytes, '\0');
        for (size_t i = 0; i < image.size(); ++i) {
            // The pattern is the same in every run: it starts 7, 138, 13 (269 & 0xFF), and because
            // 131 is odd all 256 values occur before it repeats.
            image[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        }
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the client reads it.
        std::ofstream(dir / "fw.spic32", std::ios::binary) << image;
    }

    larkspan_sim::SimOptions options;
    options.password = "bench";
    options.pageDelay = 2ms;
    std::vector<std::unique_ptr<larkspan_sim::DeviceSimulator>> devices;
    {
        // The inner scope closes the inventory, and so flushes it, before the first run.
        std::ofstream inventory(dir / "devices.txt");
        for (int i = 0; i < kDevices; ++i) {
            devices.push_back(std::make_unique<larkspan_sim::DeviceSimulator>(options));
            if (!devices.back()->start()) {
                std::fprintf(stderr, "a simulated device did not start\n");
                return 1;
            }
            inventory << "127.0.0.1:" << devices.back()->port() << '\n';
        }
    }
    ::setenv("LARKSPAN_PASSWORD", "bench", 1);
    const std::string single = "127.0.0.1:" + std::to_string(devices.front()->port());

    std::vector<double> singles;
    for (int round = 0; round < kSingleRounds; ++round) {
        const Measurement one = runCli(dir, {"upload", "fw.spic32", "--host", single, "--quiet"});
        if (one.exitCode != 0) {
            std::fprintf(stderr, "the single device's upload failed (exit %d)\n", one.exitCode);
            return 1;
        }
        singles.push_back(one.seconds);
    }
    std::sort(singles.begin(), singles.end());
    const double singleSeconds = singles[singles.size() / 2];

    const Measurement fleet = runCli(
        dir, {"upload", "fw.spic32", "--hosts", "devices.txt", "--jobs", std::to_string(kJobs), "--quiet"});
    if (fleet.exitCode != 0) {
        std::fprintf(stderr, "the fleet upload failed (exit %d)\n", fleet.exitCode);
        return 1;
    }
    for (auto& device : devices) {
        device->stop();
    }
    std::error_code ignored;
    // runCli left this process inside the directory. The error_code overloads keep a failed
    // cleanup from throwing away the results with an exception.
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(dir, ignored);

    // The cast comes before the division, which keeps it in floating point. Example: a single time
    // of 0.50 s gives an ideal of 2.00 s, and a fleet time of 2.20 s is then a ratio of 1.100,
    // within the target.
    const double ideal = static_cast<double>(kDevices) / kJobs * singleSeconds;
    const double ratio = fleet.seconds / ideal;
    std::printf("one device, 64 KiB, ~2 ms a page: %.2f s (median of %d)\n", singleSeconds, kSingleRounds);
    std::printf("%d devices, --jobs %d: %.2f s = %.3f x (%d / %d x one device); target at most %.2f %s\n",
                kDevices, kJobs, fleet.seconds, ratio, kDevices, kJobs, kTargetRatio,
                ratio <= kTargetRatio ? "(met)" : "(MISSED)");
    std::printf("peak memory of the fleet run: %.1f MiB; target under %.0f MiB %s\n", fleet.peakMiB,
                kTargetPeakMiB, fleet.peakMiB < kTargetPeakMiB ? "(met)" : "(MISSED)");
    return 0;
}
