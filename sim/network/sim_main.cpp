// larkspan-device-sim: a networked device on 127.0.0.1 for trying Larkspan without hardware.
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "sim/network/larkspan_device_sim.h"

namespace {

// Writes to stderr for --help as well as for mistakes, so stdout carries only the listening lines
// and the session summaries. The modes are listed from allFaults(), so a fault added there shows
// up here without a change to the text.
void usage()
{
    std::cerr << "usage: larkspan-device-sim [--port N] [--mode MODE] [--login NAME] [--password TEXT]\n"
                 "                           [--pages N] [--fault-after N] [--max-seconds N]\n"
                 "                           [--page-delay-ms N] [--devices N]\n"
                 "--devices N serves N devices on ports PORT, PORT+1, ... (free ports with --port 0)\n"
                 "modes:";
    for (larkspan_sim::Fault fault : larkspan_sim::allFaults()) {
        std::cerr << ' ' << larkspan_sim::faultName(fault);
    }
    std::cerr << '\n';
}

}  // namespace

int main(int argc, char* argv[])
{
    larkspan_sim::SimOptions options;
    int pages = 31;
    long maxSeconds = 3600;
    int devices = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : std::string();
        // Tested before the check for a value, because help is the one option that takes none.
        // After another option the word counts as that option's value: in "--mode --help" it is
        // looked up as a mode name.
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        if (!hasValue) {
            usage();
            return 2;
        }
        // Steps over the value; the loop's own ++i then lands on the next option.
        ++i;
        if (arg == "--port") {
            const long port = std::strtol(value.c_str(), nullptr, 10);
            // Checked while still a long: a cast of 65536 to uint16_t would wrap to 0, which asks
            // for a free port.
            if (port < 0 || port > 65535) {
                std::cerr << "port out of range\n";
                return 2;
            }
            options.port = static_cast<uint16_t>(port);
        } else if (arg == "--mode") {
            const auto fault = larkspan_sim::faultFromName(value);
            if (!fault) {
                usage();
                return 2;
            }
            options.fault = *fault;
        } else if (arg == "--login") {
            options.login = value;
        } else if (arg == "--password") {
            options.password = value;
        } else if (arg == "--pages") {
            pages = std::max(0, std::atoi(value.c_str()));
        } else if (arg == "--fault-after") {
            options.faultAfterPages = std::max(0, std::atoi(value.c_str()));
        } else if (arg == "--page-delay-ms") {
            // Out-of-range delays are pulled to the nearest limit, not refused: -5 becomes 0 and
            // 90000 becomes 60000.
            options.pageDelay = std::chrono::milliseconds(std::clamp(std::atoi(value.c_str()), 0, 60000));
        } else if (arg == "--devices") {
            devices = std::clamp(std::atoi(value.c_str()), 1, 1024);
        } else if (arg == "--max-seconds") {
            // At least 1, because alarm(0) sets no alarm and the run would then have no time
            // limit.
            maxSeconds = std::max(1L, std::strtol(value.c_str(), nullptr, 10));
        } else {
            usage();
            return 2;
        }
    }
    options.configPages = larkspan_sim::DeviceSimulator::samplePages(pages);

    // the signals that end the run are taken by sigwait below, never by a device's thread
    sigset_t endSignals;
    sigemptyset(&endSignals);
    for (int signal : {SIGINT, SIGTERM, SIGALRM}) {
        sigaddset(&endSignals, signal);
    }
    // Must come before the first start(): a new thread inherits the signal mask of the thread that
    // creates it. From here on a Ctrl+C stays pending until sigwait takes it, even while devices
    // are still being started.
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    std::vector<std::unique_ptr<larkspan_sim::DeviceSimulator>> simulators;
    for (int i = 0; i < devices; ++i) {
        larkspan_sim::SimOptions deviceOptions = options;
        // With port 0 each device keeps 0 and gets a free port of its own; otherwise the ports run
        // upwards from the given one.
        if (options.port != 0) {
            // With --port 65530 and 10 devices, i = 5 still gets 65535, while i = 6 would need
            // 65536 and ends the run.
            if (options.port + i > 65535) {
                std::cerr << "port out of range\n";
                return 2;
            }
            deviceOptions.port = static_cast<uint16_t>(options.port + i);
        }
        auto simulator = std::make_unique<larkspan_sim::DeviceSimulator>(deviceOptions);
        if (!simulator->start()) {
            std::cerr << "cannot listen on 127.0.0.1:" << deviceOptions.port << '\n';
            return 1;
        }
        // Asks the simulator for its port, since with --port 0 the number is known only after
        // start(). std::endl flushes, so a script reading through a pipe sees the line at once.
        std::cout << "listening on 127.0.0.1:" << simulator->port() << " mode "
                  << larkspan_sim::faultName(options.fault) << " login " << options.login << " password "
                  << options.password << std::endl;
        simulators.push_back(std::move(simulator));
    }
    // The time limit counts from the moment the whole set of devices is listening.
    alarm(static_cast<unsigned>(maxSeconds));
    int received = 0;
    // Which signal came makes no difference: timeout, Ctrl+C and SIGTERM lead to the same summary
    // and exit code 0.
    sigwait(&endSignals, &received);

    for (const auto& simulator : simulators) {
        simulator->stop();
    }
    for (const auto& simulator : simulators) {
        const auto sessions = simulator->sessions();
        for (size_t i = 0; i < sessions.size(); ++i) {
            const auto& s = sessions[i];
            // Sessions are numbered from 1 for each device. Of several mode requests only the
            // first is printed.
            std::cout << "127.0.0.1:" << simulator->port() << " session " << i + 1 << ": "
                      << s.credentials.size() << " login(s), "
                      << (s.modeRequests.empty() ? std::string("no mode") : s.modeRequests.front()) << ", "
                      << s.pages.size() << " page(s), end block " << (s.endBlock ? "yes" : "no");
            for (const std::string& error : s.errors) {
                std::cout << ", error: " << error;
            }
            std::cout << '\n';
        }
    }
    return 0;
}
