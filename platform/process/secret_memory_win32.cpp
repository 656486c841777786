// Windows backend of the secret memory helpers. Windows writes no core file by itself (crash dumps are
// something an administrator configures in Windows Error Reporting), so there is nothing to turn off.
#include <windows.h>

#include "platform/process/secret_memory.h"

namespace platform {

void KeepMemoryOutOfCoreDumps() {}

void WipeMemory(void* data, std::size_t size)
{
    if (size != 0) {
        ::SecureZeroMemory(data, size);
    }
}

}  // namespace platform
