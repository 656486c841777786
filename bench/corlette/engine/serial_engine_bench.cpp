// serial_engine_bench: what the serial session engine costs while it searches, and how quickly a device's
// answer becomes a session.
//
//   1. CPU used by the engine (timer ticks, probe and search threads) during 10 s of searching on a
//      pseudo-terminal: with nobody at the other end, with a simulated device (switched off) that takes bytes
//      at the line rate, and with one that takes them as fast as they come. The device runs in its own
//      process, so this process's CPU time is the engine's. Target: under 3 % of one core.
//      The same search run by the whole Corlette program (its own process, offscreen): the engine plus the
//      dialog that serves the workers' calls and draws the progress. Printed beside the engine alone, with
//      the ratio of the two; target the same.
//      The whole program once more on a real UART (the first /dev/ttyS port with a UART behind it that this
//      user can open; skipped, with the reason, where there is none), where every write also starts the
//      transmitter. References, measured on the same port in this run by a bare writer at the same pace:
//      the probe five bytes a write (as the search wrote it before), and one write per 12 ms step of line
//      time (what putting these bytes on this port costs at the least). Target the same; printed with the
//      ratios to both references and to the pseudo-terminal.
//   2. Time from the device's answer to the session's first menu command. Reference: the sum of the waits the
//      design puts in between (one pass, the closing probe burst at the line rate, the 300 ms pause, one
//      timer period, the session's 500 ms wait before it polls), computed for this run.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_engine.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/serial/port_enumeration.h"
#include "platform/serial/serial_port.h"
#include "platform/text/text.h"
#include "sim/bootloader/bootloader_device.h"
#include "tests/corlette/common/fake_dialog_controls.h"
#include "tests/corlette/common/tick_driver.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using corlette::CorletteEngine;
using corlette::EngineView;
using corlette::testing::FakeDialogControls;
using corlette::testing::MemoryProfile;

constexpr auto kSearchTime = 10s;
constexpr double kCpuTargetPercent = 3.0;

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Spawns `args` with `extraEnvironment` added, output to /dev/null; -1 on failure.
pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnvironment = {})
{
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e != nullptr; ++e) {
        environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The simulated device in a process of its own (so that its CPU is not counted here).
class DeviceProcess {
public:
    explicit DeviceProcess(bool paceInput)
    {
        m_ptyFile = "/tmp/serial_engine_bench_pty_" + std::to_string(::getpid());
        std::remove(m_ptyFile.c_str());
        std::vector<std::string> args = {QV_BOOTLOADER_SIM_PATH, "--pty-file", m_ptyFile, "--power-on-delay",
                                         "-1"};
        if (!paceInput) {
            args.emplace_back("--no-input-pacing");
        }
        m_pid = Spawn(std::move(args));
        const auto deadline = Clock::now() + 10s;
        while (m_pid > 0 && m_path.empty() && Clock::now() < deadline) {
            std::ifstream in(m_ptyFile);
            std::getline(in, m_path);
            if (m_path.empty()) {
                std::this_thread::sleep_for(10ms);
            }
        }
    }
    ~DeviceProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        std::remove(m_ptyFile.c_str());
    }
    const std::string& Path() const { return m_path; }

private:
    pid_t m_pid = -1;
    std::string m_ptyFile;
    std::string m_path;
};

// User plus system CPU seconds of another process so far (-1 when it is gone).
double ChildCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The fields after the command name (which may hold spaces) start behind the last ')'.
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            utime = std::stoull(field);
        } else if (index == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Whether process `pid` holds `path` open.
bool HoldsOpen(pid_t pid, const std::string& path)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        if (std::filesystem::read_symlink(entry.path(), ec) == path) {
            return true;
        }
    }
    return false;
}

// The whole Corlette program, offscreen, with `port` listed and chosen, searching on it for kSearchTime;
// returns its CPU in percent of one core (-1 on failure).
double WholeProgramSearchCpuPercent(const std::string& port)
{
    const std::string configHome = "/tmp/serial_engine_bench_config_" + std::to_string(::getpid());
    std::filesystem::create_directories(configHome + "/Quorvane");
    {
        std::ofstream settings(configHome + "/Quorvane/Corlette.conf", std::ios::trunc);
        settings << "[General]\nPrevCOM=" << port << "\nPrevDevice=0\nPrevLang=0\n";
    }
    const pid_t pid = Spawn({QV_CORLETTE_PATH},
                            {"QT_QPA_PLATFORM=offscreen", "QV_EXTRA_SERIAL_PORTS=" + port,
                             "XDG_CONFIG_HOME=" + configHome});
    double percent = -1;
    const auto deadline = Clock::now() + 20s;
    while (pid > 0 && !HoldsOpen(pid, port) && Clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    if (pid > 0 && HoldsOpen(pid, port)) {
        std::this_thread::sleep_for(1s);  // past the start of both threads
        const double cpuBefore = ChildCpuSeconds(pid);
        const auto wallBefore = Clock::now();
        std::this_thread::sleep_for(kSearchTime);
        const double cpuAfter = ChildCpuSeconds(pid);
        const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
        // Still searching: the port is still held (a failed search would have closed it).
        if (cpuBefore >= 0 && cpuAfter >= 0 && HoldsOpen(pid, port)) {
            percent = 100.0 * (cpuAfter - cpuBefore) / wall;
        }
    }
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    std::filesystem::remove_all(configHome);
    return percent;
}

// The first ttyS port with a UART behind it that this process can have for itself; empty, with the reason in
// `why`, when there is none.
std::string UsableRealUart(std::string& why)
{
    why = "no /dev/ttyS port with a UART behind it";
    for (const auto& candidate : platform::EnumerateSerialPorts()) {
        if (candidate.path.rfind("/dev/ttyS", 0) != 0) {
            continue;
        }
        platform::SerialPort port;
        const platform::SerialOpenError error = port.Open(candidate.path);
        if (error == platform::SerialOpenError::None) {
            return candidate.path;
        }
        why = candidate.path + ": " + platform::ToString(error);
    }
    return {};
}

// How a bare writer puts the probe on a port at 115200 baud: how many probes a write holds, and the lead over
// the line above which it sleeps, until the lead is down to `sleepTo`.
struct ProbeWriting {
    size_t probesPerWrite;
    std::chrono::milliseconds sleepAbove;
    std::chrono::milliseconds sleepTo;
};
// As the search wrote before: five bytes a write, sleeping when 24 ms ahead until 12 ms ahead.
constexpr ProbeWriting kFiveByteWrites{1, 24ms, 12ms};
// The least a writer can do at the same pace and lead: one write per 12 ms step of line time.
constexpr ProbeWriting kOneWritePerStep{27, 12ms, 12ms};

// CPU of this thread, in percent of one core, writing the probe on `path` for kSearchTime as `writing` says;
// -1 when the port cannot be had.
double BareProbeWriterCpuPercent(const std::string& path, const ProbeWriting& writing)
{
    platform::SerialPort port;
    if (port.Open(path) != platform::SerialOpenError::None || !port.Configure(115200)) {
        return -1;
    }
    port.SetWriteTimeout(500ms);
    std::vector<uint8_t> probes;
    for (size_t i = 0; i < writing.probesPerWrite; ++i) {
        probes.insert(probes.end(), {'B', 'o', 'O', 't', '\r'});
    }
    const auto byteTime = std::chrono::nanoseconds(1'000'000'000LL * 10 / 115200);
    timespec cpuStart{}, cpuEnd{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
    const auto start = Clock::now();
    auto lineFree = start;
    while (Clock::now() - start < kSearchTime) {
        port.Write(probes.data(), probes.size());
        const auto now = Clock::now();
        lineFree = std::max(lineFree, now) + byteTime * static_cast<int64_t>(probes.size());
        if (lineFree - now > writing.sleepAbove) {
            std::this_thread::sleep_until(lineFree - writing.sleepTo);
        }
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = static_cast<double>(cpuEnd.tv_sec - cpuStart.tv_sec) +
                       static_cast<double>(cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9;
    return 100.0 * cpu / wall;
}

struct Controller {
    explicit Controller(const std::string& port)
    {
        profile.WriteString(u"PrevCOM", platform::Utf8ToUtf16(port));
        engine = std::make_unique<CorletteEngine>(ui, profile, corlette::FirmwareTransfers());
        engine->AlsoListPort(port);
        engine->Start();
    }
    FakeDialogControls ui;
    MemoryProfile profile;
    std::unique_ptr<CorletteEngine> engine;
};

// Searches for kSearchTime on `port` and returns the engine's CPU in percent of one core (-1 on failure).
double SearchCpuPercent(const std::string& port)
{
    Controller c(port);
    if (platform::Utf16ToUtf8(c.engine->View().portPath) != port ||
        !corlette::testing::TickUntil(*c.engine, [](const EngineView& view) { return view.searching; }, 10s)) {
        return -1;
    }
    std::this_thread::sleep_for(500ms);  // past the start of both threads
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = Clock::now();
    corlette::testing::TickFor(*c.engine, kSearchTime);
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    if (!c.engine->View().searching) {
        return -1;
    }
    return 100.0 * cpu / wall;
}

void PrintCpu(const char* what, double percent)
{
    if (percent < 0) {
        std::printf("  %-52s  FAILED (no search)\n", what);
        return;
    }
    std::printf("  %-52s %6.2f %% of one core   target < %.0f %%   ratio %.2f  %s\n", what, percent,
                kCpuTargetPercent, percent / kCpuTargetPercent,
                percent < kCpuTargetPercent ? "ok" : "ABOVE TARGET");
}

}  // namespace

int main()
{
    std::printf("serial engine: CPU while searching (%lld s each)\n",
                static_cast<long long>(kSearchTime.count()));
    {
        sim::PseudoTerminal nobody;  // nobody reads the device end
        PrintCpu("no device (line never read)", SearchCpuPercent(nobody.SlavePath()));
    }
    {
        DeviceProcess device(false);
        PrintCpu("device switched off, reading as fast as it can", SearchCpuPercent(device.Path()));
    }
    double wholeOnPty = -1;
    {
        DeviceProcess device(true);
        const double engine = SearchCpuPercent(device.Path());
        PrintCpu("device switched off, reading at the line rate", engine);
        wholeOnPty = WholeProgramSearchCpuPercent(device.Path());
        PrintCpu("  the same, whole Corlette process (offscreen)", wholeOnPty);
        if (engine > 0 && wholeOnPty >= 0) {
            std::printf("  whole program / engine alone: ratio %.2f\n", wholeOnPty / engine);
        }
    }
    {
        std::string why;
        const std::string uart = UsableRealUart(why);
        if (uart.empty()) {
            std::printf("  real UART: skipped (%s)\n", why.c_str());
        } else {
            const double fiveByte = BareProbeWriterCpuPercent(uart, kFiveByteWrites);
            const double perStep = BareProbeWriterCpuPercent(uart, kOneWritePerStep);
            std::printf(
                "  reference on %s, a bare writer at the same pace: five bytes a write %6.2f %%, one write "
                "per 12 ms step %6.2f %% of one core\n",
                uart.c_str(), fiveByte, perStep);
            const double whole = WholeProgramSearchCpuPercent(uart);
            PrintCpu(("whole Corlette process searching on " + uart).c_str(), whole);
            if (whole >= 0 && fiveByte > 0 && perStep > 0) {
                std::printf(
                    "  whole program on %s / five-byte writes: ratio %.2f   / one write per step: ratio "
                    "%.2f\n",
                    uart.c_str(), whole / fiveByte, whole / perStep);
            }
            if (whole >= 0 && wholeOnPty > 0) {
                std::printf("  whole program on %s / on the pseudo-terminal: ratio %.2f\n", uart.c_str(),
                            whole / wholeOnPty);
            }
        }
    }

    std::printf("serial engine: device answer to the session's first menu command\n");
    constexpr int kRuns = 3;
    for (int run = 0; run < kRuns; ++run) {
        sim::bootloader::BootloaderDevice device;
        Controller c(device.PortPath());
        if (!corlette::testing::TickUntil(*c.engine, [](const EngineView& view) { return view.searching; }, 10s)) {
            std::printf("  run %d: FAILED (no search)\n", run + 1);
            continue;
        }
        std::this_thread::sleep_for(300ms);
        // A watcher stamps the answer and the first menu command as the device sees them.
        std::atomic<bool> stop{false};
        std::atomic<int64_t> answeredNs{0}, polledNs{0};
        std::thread watcher([&] {
            while (!stop) {
                const auto now = Clock::now().time_since_epoch().count();
                if (answeredNs == 0 && device.ProbeAnswers() > 0) {
                    answeredNs = now;
                }
                if (polledNs == 0 && device.CommandCount("menu") > 0) {
                    polledNs = now;
                }
                std::this_thread::sleep_for(1ms);
            }
        });
        device.PowerOn();
        corlette::testing::TickUntil(*c.engine, [&](const EngineView&) { return polledNs != 0; }, 20s);
        stop = true;
        watcher.join();
        // One 10 ms pass, 500 probes of 5 bytes at 10 bits a byte, the 300 ms pause, one 50 ms tick, the 500
        // ms wait.
        const double lineMs = 500.0 * 5 * 10 * 1000.0 / 115200.0;
        const double budgetMs = 10 + lineMs + 300 + 50 + 500;
        if (answeredNs == 0 || polledNs == 0) {
            std::printf("  run %d: FAILED (no session)\n", run + 1);
            continue;
        }
        const double ms = static_cast<double>(polledNs - answeredNs) / 1e6;
        std::printf(
            "  run %d: %7.1f ms   reference (pass + closing burst + pause + tick + session wait) %.1f ms   "
            "ratio %.2f  %s\n",
            run + 1, ms, budgetMs, ms / budgetMs, ms <= budgetMs * 1.1 ? "ok" : "SLOWER THAN THE DESIGN");
    }
    return 0;
}
