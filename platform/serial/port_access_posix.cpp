#include <grp.h>
#include <pwd.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/serial/port_access.h"

namespace platform {

namespace {

// A group with many members, or a long user entry, needs more than the suggested buffer size.
std::string GroupName(gid_t gid)
{
    std::vector<char> buffer(4096);
    const long suggested = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    if (suggested > 0) {
        buffer.resize(static_cast<size_t>(suggested));
    }
    group entry{};
    group* found = nullptr;
    while (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    return found != nullptr && found->gr_name != nullptr ? std::string(found->gr_name) : std::string();
}

std::string UserName(uid_t uid)
{
    std::vector<char> buffer(4096);
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (suggested > 0) {
        buffer.resize(static_cast<size_t>(suggested));
    }
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    return found != nullptr && found->pw_name != nullptr ? std::string(found->pw_name) : std::string();
}

}  // namespace

PortAccess PortAccessFromMode(unsigned mode, const std::string& owner, const std::string& group)
{
    constexpr unsigned kGroupReadWrite = S_IRGRP | S_IWGRP;
    constexpr unsigned kOthersReadWrite = S_IROTH | S_IWOTH;
    PortAccess access;
    if ((mode & kOthersReadWrite) == kOthersReadWrite) {
        return access;  // everyone may: a denial comes from elsewhere, no group or owner to name
    }
    if ((mode & kGroupReadWrite) == kGroupReadWrite) {
        if (!group.empty()) {
            access.openers = PortAccess::Openers::Group;
            access.name = group;
        }
    } else if (!owner.empty()) {
        // Joining the group would not help: only the owner (root, for most nodes) may open it.
        access.openers = PortAccess::Openers::OwnerOnly;
        access.name = owner;
    }
    return access;
}

PortAccess DescribePortAccess(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    return PortAccessFromMode(static_cast<unsigned>(st.st_mode), UserName(st.st_uid), GroupName(st.st_gid));
}

}  // namespace platform
