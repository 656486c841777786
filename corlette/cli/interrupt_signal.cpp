#include "corlette/cli/interrupt_signal.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/console/interrupt_source.h"

namespace corlette::cli {

namespace {

using Clock = std::chrono::steady_clock;

// A second signal this soon after the first is the same request delivered twice, not a second Ctrl+C.
constexpr auto kRepeatWindow = std::chrono::seconds(1);
// How often the watcher looks whether the program is ending.
constexpr auto kWatchPeriod = std::chrono::milliseconds(200);

/// Follows the interrupt count: remembers when the first came and ends the program on a later one.
class InterruptWatcher {
public:
    InterruptWatcher()
    {
        // The signal mask of the calling thread is what every thread started later inherits: only the watcher
        // takes the signals.
        platform::KeepInterruptsFromThisThread();
        platform::InstallInterruptHandlers(platform::SecondInterrupt::Count);
        m_thread = std::thread([this] {
            platform::TakeInterruptsOnThisThread();
            Watch();
        });
    }
    ~InterruptWatcher()
    {
        m_stop = true;
        m_thread.join();
    }
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    bool Requested() const { return m_requested.load(); }

private:
    void Watch()
    {
        unsigned seen = 0;
        Clock::time_point first;
        while (!m_stop.load()) {
            if (!platform::WaitForInterrupt(seen, kWatchPeriod)) {
                continue;
            }
            const unsigned count = platform::InterruptCount();
            if (seen == 0) {
                first = Clock::now();
                m_requested = true;
            } else if (Clock::now() - first >= kRepeatWindow) {
                std::_Exit(platform::kInterruptedExitCode);
            }
            seen = count;
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_requested{false};
    std::thread m_thread;
};

InterruptWatcher& Watcher()
{
    static InterruptWatcher watcher;
    return watcher;
}

}  // namespace

void InstallInterruptHandler()
{
    Watcher();
}

bool InterruptRequested()
{
    return Watcher().Requested();
}

}  // namespace corlette::cli
