#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include "platform/console/interrupt_count.h"
#include "platform/files/posix_io.h"

namespace platform {

namespace {

// The handler wakes waiters through this pipe: writing to it is one of the few things a handler may do.
std::atomic<int> g_wakeRead{-1};
std::atomic<int> g_wakeWrite{-1};
std::once_flag g_pipeOnce;
// one waiter drains the pipe at a time; the others find the count changed when they get their turn
std::mutex g_waitMutex;
// how often a waiter that finds another one draining looks again (a plain mutex: a timed lock waits in a call
// the thread sanitizer does not see)
constexpr auto kWaiterTurnPoll = std::chrono::milliseconds(10);

void MakeWakePipe()
{
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_wakeRead = fds[0];
        g_wakeWrite = fds[1];
    }
}

extern "C" void OnInterruptSignal(int)
{
    const int savedErrno = errno;
    CountInterrupt();
    errno = savedErrno;
}

}  // namespace

bool InstallInterruptHandlers(SecondInterrupt second)
{
    detail::SetSecondInterrupt(second);
    std::call_once(g_pipeOnce, MakeWakePipe);
    struct sigaction action {};
    action.sa_handler = &OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    // no SA_RESTART: a blocking read (a password prompt) returns EINTR and can end
    action.sa_flags = 0;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

void CountInterrupt()
{
    if (detail::CountOneInterrupt()) {
        ::_exit(kInterruptedExitCode);
    }
    const int wake = g_wakeWrite.load();
    if (wake >= 0) {
        const char byte = 1;
        (void)!::write(wake, &byte, 1);  // a full pipe already wakes everyone
    }
}

bool WaitForInterrupt(unsigned seen, std::chrono::milliseconds timeout)
{
    std::call_once(g_pipeOnce, MakeWakePipe);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(g_waitMutex, std::try_to_lock);
    while (!lock.owns_lock()) {
        if (detail::g_interrupts.load() > seen || std::chrono::steady_clock::now() >= deadline) {
            return detail::g_interrupts.load() > seen;
        }
        std::this_thread::sleep_for(kWaiterTurnPoll);
        lock.try_lock();
    }
    const int wake = g_wakeRead.load();
    for (;;) {
        if (detail::g_interrupts.load() > seen) {
            return true;
        }
        if (wake < 0) {
            return false;
        }
        const int ready = posix::PollUntil(wake, POLLIN, deadline);
        if (ready <= 0) {
            return detail::g_interrupts.load() > seen;
        }
        char buffer[64];
        while (::read(wake, buffer, sizeof buffer) > 0) {
        }
    }
}

namespace {

sigset_t InterruptSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

void KeepInterruptsFromThisThread()
{
    const sigset_t signals = InterruptSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void TakeInterruptsOnThisThread()
{
    const sigset_t signals = InterruptSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

}  // namespace platform
