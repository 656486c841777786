/*
 * Sets and reads the calling thread's nice value, going through one table in both directions so
 * that the two functions agree on the steps.
 */
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "platform/process/thread_priority.h"

namespace platform {

namespace {

// Linux gives each thread its own nice value; these are the steps Windows' thread priorities correspond to.
constexpr std::array<std::pair<ThreadPriority, int>, 5> kNiceValues = {{
    {ThreadPriority::Lowest, 10},
    {ThreadPriority::BelowNormal, 5},
    {ThreadPriority::Normal, 0},
    {ThreadPriority::AboveNormal, -5},
    {ThreadPriority::Highest, -10},
}};

id_t ThisThread()
{
    // With PRIO_PROCESS Linux takes a thread id, so only this thread changes; the process id would
    // name the main thread.
    return static_cast<id_t>(::syscall(SYS_gettid));
}

}  // namespace

bool SetCurrentThreadPriority(ThreadPriority priority)
{
    for (const auto& [step, nice] : kNiceValues) {
        if (step == priority) {
            return ::setpriority(PRIO_PROCESS, ThisThread(), nice) == 0;
        }
    }
    return false;
}

std::optional<ThreadPriority> CurrentThreadPriority()
{
    // -1 is also a valid nice value, so only a cleared errno tells it from a failure.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, ThisThread());
    if (nice == -1 && errno != 0) {
        return std::nullopt;
    }
    for (const auto& [step, value] : kNiceValues) {
        if (value == nice) {
            return step;
        }
    }
    // A value between the steps, such as 3, has no name here.
    return std::nullopt;
}

}  // namespace platform
