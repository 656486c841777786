#include "platform/process/open_file_limit.h"

namespace platform {

// Windows sets no per-process limit on open handles of this kind; sockets and files are bounded by memory.
OpenFileLimit CurrentOpenFileLimit()
{
    return {};
}

OpenFileLimit RaiseOpenFileLimit(std::uint64_t)
{
    return {};
}

}  // namespace platform
