#include <grp.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/port_access.h"

namespace platform {

std::string PortOwnerGroup(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    const long suggested = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
    group entry{};
    group* found = nullptr;
    // A group with many members needs a larger buffer than the suggestion.
    while (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    return found != nullptr && found->gr_name != nullptr ? std::string(found->gr_name) : std::string();
}

}  // namespace platform
