// Linux backend of the secret memory helpers. A non-dumpable process writes no core file and cannot be
// attached to by a debugger of the same user; the core limit of 0 covers a system whose core pattern
// pipes dumps to a helper that ignores the flag.
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include "platform/process/secret_memory.h"

namespace platform {

void KeepMemoryOutOfCoreDumps()
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
}

void WipeMemory(void* data, std::size_t size)
{
    if (size != 0) {
        ::explicit_bzero(data, size);
    }
}

}  // namespace platform
