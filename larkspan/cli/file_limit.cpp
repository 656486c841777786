#include "larkspan/cli/file_limit.h"

#include <algorithm>

namespace larkspan::cli {

std::uint64_t filesNeeded(int jobs)
{
    return static_cast<std::uint64_t>(std::max(jobs, 0)) * kFilesPerDevice + kFilesBesides;
}

int jobsWithin(int jobs, const platform::OpenFileLimit& limit)
{
    if (!limit.limited || limit.soft >= filesNeeded(jobs)) {
        return jobs;
    }
    if (limit.soft <= kFilesBesides) {
        return 0;
    }
    const std::uint64_t allowed = (limit.soft - kFilesBesides) / kFilesPerDevice;
    return static_cast<int>(std::min<std::uint64_t>(allowed, static_cast<std::uint64_t>(jobs)));
}

}  // namespace larkspan::cli
