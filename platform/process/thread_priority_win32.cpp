/*
 * Sets and reads the calling thread's priority through one table of steps and Windows constants,
 * searched by step when setting and by value when reading.
 */
#include <windows.h>

#include <array>
#include <utility>

#include "platform/process/thread_priority.h"

namespace platform {

namespace {

constexpr std::array<std::pair<ThreadPriority, int>, 5> kPriorities = {{
    {ThreadPriority::Lowest, THREAD_PRIORITY_LOWEST},
    {ThreadPriority::BelowNormal, THREAD_PRIORITY_BELOW_NORMAL},
    {ThreadPriority::Normal, THREAD_PRIORITY_NORMAL},
    {ThreadPriority::AboveNormal, THREAD_PRIORITY_ABOVE_NORMAL},
    {ThreadPriority::Highest, THREAD_PRIORITY_HIGHEST},
}};

}  // namespace

bool SetCurrentThreadPriority(ThreadPriority priority)
{
    for (const auto& [step, value] : kPriorities) {
        if (step == priority) {
            // GetCurrentThread returns a pudo handle, which needs no closing.
            return SetThreadPriority(GetCurrentThread(), value) != 0;
        }
    }
    return false;
}

std::optional<ThreadPriority> CurrentThreadPriority()
{
    const int value = GetThreadPriority(GetCurrentThread());
    for (const auto& [step, priority] : kPriorities) {
        if (priority == value) {
            return step;
        }
    }
    // Values outside the table end here, such as THREAD_PRIORITY_TIME_CRITICAL or the
    // THREAD_PRIORITY_ERROR_RETURN of a failed read.
    return std::nullopt;
}

}  // namespace platform
