/*
 * Counts interrupts in a lock-free atomic that the signal handler raises and the running program
 * polls.
 */
#include "serial/cli/interrupt_signal.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace corlette::cli {

namespace {

std::atomic<int> g_interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kInterruptedExitCode = 130;

extern "C" void OnInterrupt(int)
{
    // fetch_add returns the previous count, so the second signal sees 1 and leaves through _exit,
    // which is allowed inside a handler.
    if (g_interrupts.fetch_add(1) >= 1) {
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
    return g_interrupts.load() > 0;
}

}  // namespace corlette::cli
