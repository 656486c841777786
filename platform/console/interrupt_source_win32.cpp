#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/console/interrupt_count.h"

namespace platform {

namespace {

std::mutex g_mutex;
std::condition_variable g_counted;
std::atomic<bool> g_installed{false};

// The system calls this on a thread of its own, so it may lock and notify.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        CountInterrupt();
        return TRUE;
    case CTRL_CLOSE_EVENT:
        // Windows ends the process once this returns, or about five seconds after the close: the run gets
        // that time to stop at its safe point and write its report
        StopAndAwaitRunEnd(kConsoleCloseWait);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

bool InstallInterruptHandlers(SecondInterrupt second)
{
    detail::SetSecondInterrupt(second);
    if (g_installed.exchange(true)) {
        return true;
    }
    if (!SetConsoleCtrlHandler(&OnConsoleControl, TRUE)) {
        g_installed = false;
        return false;
    }
    return true;
}

void CountInterrupt()
{
    if (detail::CountOneInterrupt()) {
        ExitProcess(kInterruptedExitCode);
    }
    {
        std::lock_guard lock(g_mutex);  // a waiter between its check and its wait must not miss this
    }
    g_counted.notify_all();
}

bool WaitForInterrupt(unsigned seen, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(g_mutex);
    return g_counted.wait_for(lock, timeout, [seen] { return detail::g_interrupts.load() > seen; });
}

void KeepInterruptsFromThisThread() {}

void TakeInterruptsOnThisThread() {}

}  // namespace platform
