#include "corlette/cli/interrupt_signal.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>

namespace corlette::cli {

namespace {

// Monotonic milliseconds of the first signal; 0: none yet.
std::atomic<int64_t> g_firstSignalMs{0};
static_assert(std::atomic<int64_t>::is_always_lock_free);

constexpr int kInterruptedExitCode = 130;
// A second signal this soon after the first is the same request delivered twice, not a second Ctrl+C.
constexpr int64_t kRepeatWindowMs = 1000;

int64_t MonotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000 + 1;  // never 0
}

extern "C" void OnInterrupt(int)
{
    const int64_t now = MonotonicMs();
    int64_t first = 0;
    if (g_firstSignalMs.compare_exchange_strong(first, now)) {
        return;
    }
    if (now - first >= kRepeatWindowMs) {
        ::_exit(kInterruptedExitCode);
    }
}

}  // namespace

void InstallInterruptHandler()
{
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested()
{
    return g_firstSignalMs.load() != 0;
}

}  // namespace corlette::cli
