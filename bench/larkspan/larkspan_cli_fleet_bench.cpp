// larkspan-cli on a fleet: simulated devices on 127.0.0.1 that answer every page after about 2 ms (a device
// on a LAN), against one device alone measured in the same run. 32 devices with 64 KiB each at --jobs 8
// should take about 32 / 8 times one device; 256 devices with 1 MiB each at --jobs 256 about one device's
// time, with one copy of the image for all of them. The ratio says how close each comes; the peak is the
// program's resident memory.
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

constexpr int kSingleRounds = 3;

struct Scenario {
    int devices;
    int jobs;
    size_t imageBytes;
    double targetRatio;
    double targetPeakMiB;
};

constexpr Scenario kScenarios[] = {
    {32, 8, 64 * 1024, 1.15, 64},
    {256, 256, 1024 * 1024, 1.10, 64},
};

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

/// One scenario's run and its lines; false when a run failed.
bool runScenario(const Scenario& scenario)
{
    char pattern[] = "/tmp/larkspan-cli-bench.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return false;
    }
    const std::filesystem::path dir = pattern;
    {
        std::string image(scenario.imageBytes, '\0');
        for (size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        }
        std::ofstream(dir / "fw.spic32", std::ios::binary) << image;
    }

    larkspan_sim::SimOptions options;
    options.password = "bench";
    options.pageDelay = 2ms;
    std::vector<std::unique_ptr<larkspan_sim::DeviceSimulator>> devices;
    {
        std::ofstream inventory(dir / "devices.txt");
        for (int i = 0; i < scenario.devices; ++i) {
            devices.push_back(std::make_unique<larkspan_sim::DeviceSimulator>(options));
            if (!devices.back()->start()) {
                std::fprintf(stderr, "a simulated device did not start\n");
                return false;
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
            return false;
        }
        singles.push_back(one.seconds);
    }
    std::sort(singles.begin(), singles.end());
    const double singleSeconds = singles[singles.size() / 2];

    const Measurement fleet = runCli(dir, {"upload", "fw.spic32", "--hosts", "devices.txt", "--jobs",
                                           std::to_string(scenario.jobs), "--quiet"});
    for (auto& device : devices) {
        device->stop();
    }
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(dir, ignored);
    if (fleet.exitCode != 0) {
        std::fprintf(stderr, "the fleet upload failed (exit %d)\n", fleet.exitCode);
        return false;
    }

    const double ideal = static_cast<double>(scenario.devices) / scenario.jobs * singleSeconds;
    const double ratio = fleet.seconds / ideal;
    std::printf("one device, %zu KiB, ~2 ms a page: %.2f s (median of %d)\n", scenario.imageBytes / 1024,
                singleSeconds, kSingleRounds);
    std::printf("%d devices, --jobs %d: %.2f s = %.3f x (%d / %d x one device); target at most %.2f %s\n",
                scenario.devices, scenario.jobs, fleet.seconds, ratio, scenario.devices, scenario.jobs,
                scenario.targetRatio, ratio <= scenario.targetRatio ? "(met)" : "(MISSED)");
    std::printf("peak memory of the fleet run: %.1f MiB; target under %.0f MiB %s\n", fleet.peakMiB,
                scenario.targetPeakMiB, fleet.peakMiB < scenario.targetPeakMiB ? "(met)" : "(MISSED)");
    return true;
}

}  // namespace

int main()
{
    for (const Scenario& scenario : kScenarios) {
        if (!runScenario(scenario)) {
            return 1;
        }
    }
    return 0;
}
