#pragma once

#include <cstdint>

#include "platform/process/open_file_limit.h"

namespace larkspan::cli {

/// What one device of a run holds open at once: its connection and the file it writes.
inline constexpr std::uint64_t kFilesPerDevice = 2;
/// What the process holds besides: standard streams, the report, the settings file, the libraries.
inline constexpr std::uint64_t kFilesBesides = 16;

/// Open files a run of `jobs` devices at once needs.
std::uint64_t filesNeeded(int jobs);

/// The devices at once that `limit` allows, at most `jobs`; 0 when it allows not even one.
int jobsWithin(int jobs, const platform::OpenFileLimit& limit);

}  // namespace larkspan::cli
