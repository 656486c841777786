#include "platform/console/interrupt_count.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace platform {

namespace detail {

std::atomic<unsigned> g_interrupts{0};

namespace {
std::atomic<int> g_secondInterrupt{static_cast<int>(SecondInterrupt::Count)};
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
}  // namespace

void SetSecondInterrupt(SecondInterrupt second)
{
    g_secondInterrupt = static_cast<int>(second);
}

bool CountOneInterrupt()
{
    const bool second = g_interrupts.fetch_add(1) >= 1;
    return second && g_secondInterrupt.load() == static_cast<int>(SecondInterrupt::ExitAtOnce);
}

}  // namespace detail

unsigned InterruptCount()
{
    return detail::g_interrupts.load();
}

InterruptState CurrentInterruptState()
{
    const unsigned count = detail::g_interrupts.load();
    return count == 0 ? InterruptState::None : count == 1 ? InterruptState::StopRequested : InterruptState::StopNow;
}

void ResetInterrupts()
{
    detail::g_interrupts = 0;
}

namespace {
std::mutex g_runMutex;
std::condition_variable g_runEnded;
bool g_runFinished = false;
}  // namespace

void NoteRunFinished()
{
    {
        const std::lock_guard lock(g_runMutex);
        g_runFinished = true;
    }
    g_runEnded.notify_all();
}

bool StopAndAwaitRunEnd(std::chrono::milliseconds bound)
{
    // a stop already asked for stays one: a second would end the process before the report is out
    if (InterruptCount() == 0) {
        CountInterrupt();
    }
    std::unique_lock lock(g_runMutex);
    return g_runEnded.wait_for(lock, bound, [] { return g_runFinished; });
}

RunFinishedOnExit::~RunFinishedOnExit()
{
    // the system may end the process as soon as it hears of this: what is buffered goes out first
    std::fflush(nullptr);
    NoteRunFinished();
}

}  // namespace platform
