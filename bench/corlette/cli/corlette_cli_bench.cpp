// corlette-cli loading a 256 KiB PIC32 image into four simulated devices at once, against one device alone
// in the same run. The devices' lines run at 115200 baud (10 bits a byte) in both directions. Prints the
// wall time of both runs and their ratio, and the processor time the program used per port.
//
// Then the start-up: the time from starting `corlette-cli info` to the first probe byte at the device, against
// a bare program (a shell's printf) that opens the port and writes one probe; the median of a few runs each.
//
// Targets: four ports at most 1.05 x the time of one; processor time under 5 % of one core per port; the
// first probe within 150 ms of the start.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "sim/bootloader/bootloader_device.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using sim::bootloader::BootloaderDevice;
using sim::bootloader::DeviceSettings;

constexpr size_t kImageSize = 256 * 1024;
constexpr double kWallTarget = 1.05;
constexpr double kCpuTarget = 0.05;
constexpr double kFirstProbeTarget = 0.150;
constexpr int kStartRuns = 5;

struct Measurement {
    int exitCode = -1;
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

/// `program` and its `arguments` as posix_spawn takes them; they point into `arguments`.
std::vector<char*> SpawnArguments(const std::string& program, std::vector<std::string>& arguments)
{
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    return argv;
}

/// Runs corlette-cli to its end; its wall time and the processor time it used (user and system).
Measurement RunCli(std::vector<std::string> arguments)
{
    std::vector<char*> argv = SpawnArguments(CORLETTE_CLI_PATH, arguments);
    Measurement measurement;
    const auto start = Clock::now();
    // Only the measurement is this program's output: the result lines go nowhere.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, CORLETTE_CLI_PATH, &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return measurement;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) {
        return measurement;
    }
    measurement.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    measurement.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    measurement.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return measurement;
}

/// Loads the image into `count` fresh devices at once.
Measurement LoadOnPorts(int count, const std::string& image)
{
    std::vector<std::unique_ptr<BootloaderDevice>> devices;
    std::vector<std::string> arguments{"load", image, "--quiet"};
    for (int i = 0; i < count; ++i) {
        DeviceSettings settings;
        settings.paceOutput = true;
        settings.recordReceived = false;
        devices.push_back(std::make_unique<BootloaderDevice>(settings));
        devices.back()->PowerOn();
        arguments.push_back("--port");
        arguments.push_back(devices.back()->PortPath());
    }
    Measurement measurement = RunCli(arguments);
    for (auto& device : devices) {
        if (device->CommandCount("prog") != 1) {
            measurement.exitCode = -1;
        }
    }
    return measurement;
}

/// Seconds from starting `program` to the first byte the fresh device it is pointed at receives (`arguments`
/// name the port as "PORT"); negative when none came within 10 s.
double TimeToFirstByte(const std::string& program, std::vector<std::string> arguments)
{
    DeviceSettings settings;
    BootloaderDevice device(settings);
    device.PowerOn();
    for (auto& argument : arguments) {
        if (argument == "PORT") {
            argument = device.PortPath();
        } else if (const size_t at = argument.find("PORT"); at != std::string::npos) {
            argument.replace(at, 4, device.PortPath());
        }
    }
    std::vector<char*> argv = SpawnArguments(program, arguments);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    double seconds = -1;
    while (Clock::now() - start < std::chrono::seconds(10)) {
        if (!device.Received().empty()) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        ::usleep(200);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seconds;
}

double MedianTimeToFirstByte(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<double> times;
    for (int i = 0; i < kStartRuns; ++i) {
        const double seconds = TimeToFirstByte(program, arguments);
        if (seconds < 0) {
            return -1;
        }
        times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/// A fresh folder under the system's temporary folder, removed with its contents at the end.
class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corlette-cli-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~BenchFolder()
    {
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

int main()
{
    BenchFolder dir;
    if (dir.Path().empty()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const std::string image = dir.Path() + "/bench.spic32";
    {
        std::string bytes(kImageSize, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
        }
        const std::string header = "SPIC32 Quorvane GmbH    ALDERON6-R2     ";
        bytes.replace(0, header.size(), header);
        if (platform::WriteWholeFile(image, bytes) != platform::FileError::None) {
            std::fprintf(stderr, "cannot write %s\n", image.c_str());
            return 1;
        }
    }

    const Measurement one = LoadOnPorts(1, image);
    const Measurement four = LoadOnPorts(4, image);
    if (one.exitCode != 0 || four.exitCode != 0) {
        std::fprintf(stderr, "a load failed (exit %d and %d)\n", one.exitCode, four.exitCode);
        return 1;
    }
    const double ratio = four.wallSeconds / one.wallSeconds;
    const double cpuPerPort = four.cpuSeconds / four.wallSeconds / 4;
    std::printf("256 KiB load at 115200 baud: one port %.2f s, four ports at once %.2f s\n", one.wallSeconds,
                four.wallSeconds);
    std::printf("wall time four ports / one port: %.3f (target at most %.2f)\n", ratio, kWallTarget);
    std::printf(
        "processor time per port: %.2f %% of one core (one port alone: %.2f %%; target under %.0f %%)\n",
        cpuPerPort * 100, one.cpuSeconds / one.wallSeconds * 100, kCpuTarget * 100);

    const double cli = MedianTimeToFirstByte(CORLETTE_CLI_PATH, {"info", "--port", "PORT", "--wait", "5"});
    const double bare = MedianTimeToFirstByte("/bin/sh", {"-c", "printf 'BoOt\\r' > PORT"});
    if (cli < 0 || bare < 0) {
        std::fprintf(stderr, "no first probe came (corlette-cli %.3f s, bare program %.3f s)\n", cli, bare);
        return 1;
    }
    std::printf("start to first probe byte: corlette-cli %.1f ms, bare program %.1f ms, ratio %.1f (target "
                "within %.0f ms)\n",
                cli * 1000, bare * 1000, cli / bare, kFirstProbeTarget * 1000);
    return ratio <= kWallTarget && cpuPerPort < kCpuTarget && cli <= kFirstProbeTarget ? 0 : 1;
}
