/*
 * Reads and raises the process's descriptor limit through getrlimit and setrlimit, with one helper
 * turning the system's form into OpenFileLimit. A failed read and an unlimited soft limit both
 * come back as `limited == false`.
 */
#include <sys/resource.h>

#include <algorithm>

#include "platform/process/open_file_limit.h"

namespace platform {

namespace {

OpenFileLimit FromSystem(const rlimit& limit)
{
    if (limit.rlim_cur == RLIM_INFINITY) {
        return {};
    }
    const std::uint64_t hard = limit.rlim_max == RLIM_INFINITY ? UINT64_MAX : limit.rlim_max;
    return {true, static_cast<std::uint64_t>(limit.rlim_cur), hard};
}

}  // namespace

OpenFileLimit CurrentOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return {};
    }
    return FromSystem(limit);
}

OpenFileLimit RaiseOpenFileLimit(std::uint64_t wanted)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return {};
    }
    // Never lowers: with soft 1024 and hard 4096, wanted 10000 asks for 4096, while wanted 512
    // changes nothing.
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? static_cast<rlim_t>(wanted)
                                                          : std::min(static_cast<rlim_t>(wanted), limit.rlim_max);
        // On refusal `limit` keeps the values read above, which still hold.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return FromSystem(limit);
}

}  // namespace platform
