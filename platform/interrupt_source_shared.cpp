/*
 * Keeps the process-wide interrupt count and the rule for a second interrupt in two lock-free
 * atomics, and derives the stop state from the count on each query.
 */
#include "platform/interrupt_count.h"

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
    // fetch_add returns the count before this call: the first interrupt sees 0, the second sees 1.
    // After a reset the next one is a first again.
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

}  // namespace platform
