#include "larkspan/cli/stop_signal.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace larkspan::cli {

namespace {

std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

void onInterrupt(int)
{
    if (g_stop.exchange(true)) {
        ::_exit(130);
    }
}

}  // namespace

void installStopHandler()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a prompt's read returns so that the terminal gets its echo back
    sigaction(SIGINT, &action, nullptr);
}

bool stopSignalled()
{
    return g_stop.load();
}

}  // namespace larkspan::cli
