#pragma once

#include <cstdint>

namespace platform {

/// The process's limit on open files (descriptors), as far as the system has one.
struct OpenFileLimit {
    bool limited = false;  ///< false: the system sets no such limit (Windows) or it is unlimited
    std::uint64_t soft = 0;
    std::uint64_t hard = 0;
};

OpenFileLimit CurrentOpenFileLimit();

/// Raises the soft limit towards `wanted`, at most to the hard one; returns the limit as it is then.
OpenFileLimit RaiseOpenFileLimit(std::uint64_t wanted);

}  // namespace platform
