// bootloader-sim: a simulated device bootloader on a pseudo-terminal, for trying Corlette without hardware.
// The pseudo-terminal's path goes to standard output (and to --pty-file); the program runs until
// SIGINT/SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "sim/bootloader/bootloader_device.h"

namespace {

// The handlers do nothing but set these flags, and the loop in main acts on them. Unplug and
// PlugIn block until the device thread has done the work, which a signal handler must not do.
volatile std::sig_atomic_t g_stop = 0;
// A flag holds no count: two SIGUSR1 that arrive before the loop looks cause one unplugging.
volatile std::sig_atomic_t g_unplug = 0;
volatile std::sig_atomic_t g_plugIn = 0;

void OnSignal(int)
{
    g_stop = 1;
}

void OnUnplugSignal(int)
{
    g_unplug = 1;
}

void OnPlugInSignal(int)
{
    g_plugIn = 1;
}

// Goes to standard error, so that standard output carries nothing but the port's path for a script
// to read.
void Usage()
{
    std::cerr << "usage: bootloader-sim [options]\n"
                 "  --row N                  device row 0 (PIC32, default) or 1..3 (ZEZ)\n"
                 "  --pty-file PATH          also write the pseudo-terminal's path to PATH\n"
                 "  --link PATH              a symbolic link PATH to the pseudo-terminal, renewed at\n"
                 "                           each plug-in; the port's path for the program (printed\n"
                 "                           instead of the pseudo-terminal's)\n"
                 "                           SIGUSR1 pulls the adapter out (the pseudo-terminal is\n"
                 "                           closed, the link removed), SIGUSR2 plugs it in again\n"
                 "  --power-on-delay SEC     switch on SEC seconds after start (default 0; -1 stays off)\n"
                 "  --power-on-after-reset SEC  switch on again SEC seconds after each reset\n"
                 "  --board-cycle SEC        SEC seconds after each finished load (PIC32: after the\n"
                 "                           menu that follows the copy) the board is taken away\n"
                 "                           and the next one switched on\n"
                 "  --paced                  send at the line rate (10 bits a byte)\n"
                 "  --no-input-pacing        take input as fast as it comes\n"
                 "  --boot-no-space          fault: \"BOOT\" without the following space\n"
                 "  --producer TEXT          producer value (16 characters)\n"
                 "  --hardware TEXT          hardware value (16 characters); --hardware-ff: 16 x 0xFF\n"
                 "  --no-firmware            flash holds no firmware\n"
                 "  --update-error N         previous update failed with code N\n"
                 "  --markerless N           the first N menu replies carry no marker\n"
                 "  --option KEY=VALUE       fault mode of the transfer commands, e.g. load.silent=1,\n"
                 "                           load.drop_acks=N, load.late_last_ack_ms=N,\n"
                 "                           make.delay_ms=N, make.never_ready=1,\n"
                 "                           read.break_after=N, read.empty=1, read.drip_ms=N,\n"
                 "                           verify.silent=1, verify.no_result=1, verify.hold_ms=N,\n"
                 "                           prog.busy_ms=N, prog.error_code=N, prog.vanish=1,\n"
                 "                           unplug.on=WORD (adapter pulled out at that command),\n"
                 "                           unplug.after_bytes=N, unplug.replug_ms=N\n"
                 "  --exit-after SEC         end after SEC seconds\n";
}

// The whole text must be a number: "5x" stops at the 'x' and an empty text converts nothing, and
// both end the program with status 2.
double Number(const char* text)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0') {
        std::cerr << "bootloader-sim: not a number: " << text << "\n";
        std::exit(2);
    }
    return value;
}

// Keeps fractions down to a millisecond and cuts off the rest: 0.25 gives 250 ms, 0.0005 gives 0
// ms.
std::chrono::milliseconds Seconds(double seconds)
{
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0));
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace sim::bootloader;
    DeviceSettings settings;
    // main never asks for the received bytes, so none are kept; the command words it logs come
    // from Commands() instead.
    settings.recordReceived = false;
    std::string ptyFile;
    double powerOnDelay = 0;
    double exitAfter = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures `i` by reference and moves it on, so the loop does not take the value for an
        // option. The value is taken as it stands, even with a leading dash, which
        // "--power-on-delay -1" needs.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--row") {
            const int row = static_cast<int>(Number(value()));
            settings.kind = row == 0 ? DeviceKind::Pic32 : DeviceKind::Zez;
            // At 10 bits a byte this makes one paced byte last about 87 µs for row 0 and about 174
            // µs for the others.
            settings.baudRate = row == 0 ? 115200 : 57600;
        } else if (arg == "--pty-file") {
            ptyFile = value();
        } else if (arg == "--link") {
            settings.linkPath = value();
        } else if (arg == "--power-on-delay") {
            powerOnDelay = Number(value());
        } else if (arg == "--power-on-after-reset") {
            settings.powerOnAfterReset = Seconds(Number(value()));
        } else if (arg == "--board-cycle") {
            settings.boardCycle = Seconds(Number(value()));
        } else if (arg == "--paced") {
            settings.paceOutput = true;
        } else if (arg == "--no-input-pacing") {
            settings.paceInput = false;
        } else if (arg == "--boot-no-space") {
            settings.bootWithoutSpace = true;
        } else if (arg == "--producer") {
            settings.producer = value();
        } else if (arg == "--hardware") {
            settings.hardware = value();
        } else if (arg == "--hardware-ff") {
            // Fills the 16-character field completely, so the menu reply adds no padding blanks.
            // It shares the setting with --hardware; the later option wins.
            settings.hardware = std::string(16, '\xFF');
        } else if (arg == "--no-firmware") {
            settings.flashHasFirmware = false;
        } else if (arg == "--update-error") {
            // The menu shows only the last digit of the code, so 12 is reported as "Fehlercode:
            // 2"; 0 reports success.
            settings.previousUpdateError = static_cast<int>(Number(value()));
        } else if (arg == "--markerless") {
            settings.markerlessReplies = static_cast<int>(Number(value()));
        } else if (arg == "--option") {
            const std::string option = value();
            const size_t equals = option.find('=');
            if (equals == std::string::npos || equals == 0) {
                Usage();
                return 2;
            }
            // Splits at the first '=', so a value may contain further ones: "unplug.on=load"
            // stores "load" under "unplug.on". A repeated key replaces the earlier value.
            settings.options[option.substr(0, equals)] = option.substr(equals + 1);
        } else if (arg == "--exit-after") {
            exitAfter = Number(value());
        } else {
            Usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    // Installed before the path is printed: a script may send SIGUSR1 as soon as it has read the
    // path, and without a handler that signal would end the process.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGUSR1, OnUnplugSignal);
    std::signal(SIGUSR2, OnPlugInSignal);

    BootloaderDevice device(settings);
    // The flush matters when the output is a pipe: the path would otherwise sit in the buffer
    // while the program runs on and the reader waits.
    std::cout << device.PortPath() << std::endl;
    if (!ptyFile.empty()) {
        std::ofstream out(ptyFile, std::ios::trunc);
        out << device.PortPath() << "\n";
        // A failed open makes the write fail too, so this one check covers both. The file is
        // written only once; without --link, the path after a later plug-in appears on standard
        // error alone.
        if (!out) {
            std::cerr << "bootloader-sim: cannot write " << ptyFile << "\n";
            return 1;
        }
    }
    // A negative delay matches neither branch and leaves the device off.
    if (powerOnDelay == 0) {
        device.PowerOn();
    } else if (powerOnDelay > 0) {
        device.PowerOnAfter(Seconds(powerOnDelay));
    }

    const auto start = std::chrono::steady_clock::now();
    bool wasOn = false;
    // Starts as true so that the first pass does not report the initial plug, whereas `wasOn`
    // starts as false so that the first switching on is reported.
    bool wasPlugged = true;
    size_t commandsSeen = 0;
    while (!g_stop) {
        // State is sampled once a pass, so a device that goes off and on again between two samples
        // leaves no message.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (g_unplug) {
            // Cleared before the call, so that a signal arriving while Unplug blocks is kept for
            // the next pass.
            g_unplug = 0;
            device.Unplug();
        }
        // Looked at after the unplugging: with both signals pending, the adapter is pulled out and
        // then plugged in again.
        if (g_plugIn) {
            g_plugIn = 0;
            device.PlugIn();
        }
        // Compared with the last pass instead of logged beside the calls above, because the
        // unplug.* options also change the plug without a signal.
        const bool plugged = device.Plugged();
        if (plugged != wasPlugged) {
            std::cerr << "bootloader-sim: adapter " << (plugged ? "plugged in: " + device.PortPath() : "pulled out")
                      << "\n";
            wasPlugged = plugged;
        }
        const bool on = device.PoweredOn();
        if (on != wasOn) {
            std::cerr << "bootloader-sim: device switched " << (on ? "on" : "off") << "\n";
            wasOn = on;
        }
        // Commands() returns the whole history, and `commandsSeen` marks how much of it was
        // logged: with 5 seen and 7 now, entries 5 and 6 are printed.
        const auto commands = device.Commands();
        for (; commandsSeen < commands.size(); ++commandsSeen) {
            std::cerr << "bootloader-sim: command " << commands[commandsSeen] << "\n";
        }
        // Checked at the end of a pass, so even 0 allows one full pass, and 0.25 ends at the
        // third, after about 300 ms.
        if (exitAfter >= 0 && std::chrono::steady_clock::now() - start >= Seconds(exitAfter)) {
            break;
        }
    }
    return 0;
}
