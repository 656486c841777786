// Load and readout of a 256 KiB PIC32 image through the real controller against the simulated bootloader,
// whose line runs at 115200 baud (10 bits a byte) in both directions. Prints the measured time of each
// transfer against the line time of its bytes plus the fixed waits of the transfer, and the processor time
// the program's own threads used during the load.
//
// Targets: measured / reference at most 1.03; processor time of the load under 10 % of one core.
#include <QTemporaryDir>

#include <dirent.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/files/files.h"
#include "platform/text/text.h"
#include "corlette/engine/corlette_engine.h"
#include "corlette/transfer/transfer_threads.h"
#include "sim/bootloader/bootloader_device.h"
#include "tests/corlette/common/fake_dialog_controls.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using corlette::CorletteEngine;
using sim::bootloader::BootloaderDevice;
using sim::bootloader::DeviceSettings;

constexpr size_t kImageSize = 256 * 1024;
constexpr double kBaud = 115200.0;

double LineSeconds(size_t bytes)
{
    return static_cast<double>(bytes) * 10.0 / kBaud;
}

std::set<std::string> Tasks()
{
    std::set<std::string> tasks;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.') {
                tasks.insert(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    return tasks;
}

/// Processor time of one thread of this process in seconds (its scheduler statistics, in nanoseconds).
double TaskCpuSeconds(const std::string& tid)
{
    std::ifstream in("/proc/self/task/" + tid + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns / 1e9;
}

double ClockSeconds(clockid_t clock)
{
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

/// Ticks the engine every 50 ms until `done` holds; false when it did not within `timeout`.
bool TickUntil(CorletteEngine& engine, const std::function<bool(const corlette::EngineView&)>& done,
               Clock::duration timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!done(engine.View())) {
        if (Clock::now() > deadline) {
            return false;
        }
        engine.RunTick();
    }
    return true;
}

/// Ticks the engine until a transfer starts, then waits (polling every millisecond) until it ends: a tighter
/// pace than the timer's, so that the measurement sees the transfer's own time. Returns the transfer's
/// duration, or a negative value when it did not start or end in time.
double RunTransfer(CorletteEngine& engine)
{
    const auto deadline = Clock::now() + 30s;
    while (!engine.View().transferActive) {
        if (Clock::now() > deadline) {
            return -1;
        }
        engine.Tick();
        if (!engine.View().transferActive) {
            std::this_thread::sleep_for(5ms);
        }
    }
    const auto start = Clock::now();
    while (engine.View().transferActive) {
        if (Clock::now() - start > 120s) {
            return -1;
        }
        std::this_thread::sleep_for(1ms);
    }
    return Seconds(Clock::now() - start);
}

}  // namespace

int main()
{
    QTemporaryDir dir;
    corlette::testing::FakeDialogControls ui;
    corlette::testing::MemoryProfile profile;

    // The session is set up with an unpaced line; the transfers then run at the line rate.
    DeviceSettings settings;
    settings.paceInput = false;
    settings.recordReceived = false;
    settings.options.emplace("make.delay_ms", "0");
    const std::set<std::string> before = Tasks();
    auto device = std::make_unique<BootloaderDevice>(settings);
    std::string simTask;
    for (const std::string& task : Tasks()) {
        if (!before.count(task)) {
            simTask = task;
        }
    }

    profile.WriteInt(u"PrevDevice", 0);
    profile.WriteString(u"PrevCOM", platform::Utf8ToUtf16(device->PortPath()));
    auto engine = std::make_unique<CorletteEngine>(ui, profile, corlette::FirmwareTransfers());
    engine->ServeOnlyPort(device->PortPath());
    engine->Start();
    device->PowerOn();
    if (!TickUntil(
            *engine, [](const corlette::EngineView& view) { return view.sessionActive && view.sessionPolls >= 1; },
            30s)) {
        std::fprintf(stderr, "serial_transfer_bench: no device session\n");
        return 1;
    }
    device->UpdateSettings([](DeviceSettings& s) {
        s.paceInput = true;
        s.paceOutput = true;
    });

    // ---- Load ----
    std::string image(kImageSize, '\0');
    for (size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
    }
    const std::string header = "SPIC32 Quorvane GmbH    ALDERON6-R2     ";
    std::copy(header.begin(), header.end(), image.begin());
    const QString imagePath = dir.filePath(QStringLiteral("bench.spic32"));
    if (platform::WriteWholeFile(imagePath.toStdString(), image) != platform::FileError::None) {
        std::fprintf(stderr, "serial_transfer_bench: cannot write %s\n", qPrintable(imagePath));
        return 1;
    }
    ui.AnswerNextFileDialog(imagePath.toStdU16String());
    engine->ArmFile();

    const double processBefore = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double mainBefore = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double simBefore = TaskCpuSeconds(simTask);
    const double load = RunTransfer(*engine);
    const double processCpu = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
    const double mainCpu = ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - mainBefore;
    const double simCpu = TaskCpuSeconds(simTask) - simBefore;
    if (load < 0 || !ui.Boxes().empty() || engine->View().transferOutcome.result != corlette::TransferResult::Ok) {
        std::fprintf(stderr, "serial_transfer_bench: the load did not complete cleanly (%.3f s)\n", load);
        std::vector<uint8_t> got;
        device->WithFlash([&got](std::vector<uint8_t>& f) { got = f; });
        std::fprintf(stderr, "  flash holds %zu bytes\n", got.size());
        for (const auto& box : ui.Boxes()) {
            std::fprintf(stderr, "  box: %s\n", platform::Utf16ToUtf8(box.text).c_str());
        }
        return 1;
    }
    std::vector<uint8_t> flash;
    device->WithFlash([&flash](std::vector<uint8_t>& f) { flash = f; });
    const bool loaded = flash.size() == image.size() &&
                        std::equal(flash.begin(), flash.end(), image.begin(),
                                   [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });

    // Line: "\rSload\r", the blocks, "\rSprog\r". Waits: 200 ms after the command, 50 ms before the count,
    // 13 x 40 ms, 37 x 100 ms, and the two reads that end 10 ms after their last byte.
    const double loadLine = LineSeconds(7 + kImageSize + 7);
    const double loadWaits = 0.200 + 0.050 + 13 * 0.040 + 37 * 0.100 + 2 * 0.010;
    const double loadReference = loadLine + loadWaits;
    const double programCpu = processCpu - mainCpu - simCpu;

    // ---- Readout ----
    if (!TickUntil(*engine, [](const corlette::EngineView& view) { return view.sessionActive; }, 30s)) {
        std::fprintf(stderr, "serial_transfer_bench: no session after the load\n");
        return 1;
    }
    const QString target = dir.filePath(QStringLiteral("readout.spic32"));
    ui.AnswerNextFileDialog(target.toStdU16String());
    engine->ReadOut();
    const double readout = RunTransfer(*engine);
    const platform::FileContents readFile = platform::ReadWholeFile(target.toStdString(), 2 * image.size());
    const bool readBack = readFile.error == platform::FileError::None && readFile.bytes == image;
    if (readout < 0 || engine->View().transferOutcome.result != corlette::TransferResult::Ok) {
        std::fprintf(stderr, "serial_transfer_bench: the readout did not complete\n");
        return 1;
    }
    // Line: "\rSmake\r", "\r\nMake beendet\r\n", "\rSread\r", the flash. Waits: one 100 ms look for
    // "Make beendet", the 400 ms that end that read and the stream, and 200 ms after the stream.
    const double readoutLine = LineSeconds(7 + 16 + 7 + kImageSize);
    const double readoutWaits = 0.100 + 0.400 + 0.400 + 0.200;
    const double readoutReference = readoutLine + readoutWaits;

    std::printf("Corlette transfer of a %zu-byte image at 115200 baud (10 bits a byte)\n", kImageSize);
    std::printf(
        "load:    measured %7.3f s, reference %7.3f s (line %.3f s + waits %.3f s), ratio %.4f (target <= "
        "1.03)%s\n",
        load, loadReference, loadLine, loadWaits, load / loadReference, loaded ? "" : "  FLASH DIFFERS");
    std::printf(
        "readout: measured %7.3f s, reference %7.3f s (line %.3f s + waits %.3f s), ratio %.4f (target <= "
        "1.03)%s\n",
        readout, readoutReference, readoutLine, readoutWaits, readout / readoutReference,
        readBack ? "" : "  FILE DIFFERS");
    std::printf(
        "load processor time of the program's threads: %.3f s of %.3f s = %.2f %% of one core (target < 10 "
        "%%)\n",
        programCpu, load, 100.0 * programCpu / load);
    std::printf("  (process %.3f s, minus the simulator's thread %.3f s and the driving thread %.3f s)\n",
                processCpu, simCpu, mainCpu);

    engine.reset();
    device.reset();
    const bool ok = loaded && readBack && load / loadReference <= 1.03 &&
                    readout / readoutReference <= 1.03 && programCpu / load < 0.10;
    return ok ? 0 : 2;
}
