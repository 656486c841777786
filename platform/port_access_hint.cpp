/*
 * Turns a refused serial port into one line of advice. The access check comes first and ends the
 * work unless permission was the reason. Otherwise the device's group and the user's login name
 * are looked up, each with a fallback, and joined with the port's short name.
 */
#include "platform/port_access_hint.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/port_enumeration.h"

namespace platform {

std::optional<std::string> PortAccessHint(const std::string& path)
{
    // errno is read only once access() has failed, so a stale value cannot count; a missing device
    // (ENOENT) gives no hint.
    if (::access(path.c_str(), R_OK | W_OK) == 0 || (errno != EACCES && errno != EPERM)) {
        return std::nullopt;
    }
    struct stat info {};
    std::string group = "dialout";
    if (::stat(path.c_str(), &info) == 0) {
        if (const struct group* entry = ::getgrgid(info.st_gid); entry != nullptr) {
            group = entry->gr_name;
        } else {
            group = std::to_string(info.st_gid);
        }
    }
    std::string user = "$USER";
    if (const struct passwd* entry = ::getpwuid(::getuid()); entry != nullptr) {
        user = entry->pw_name;
    }
    return PortAccessHintText(PortDisplayName(path), group, user);
}

std::string PortAccessHintText(const std::string& displayName, const std::string& group,
                               const std::string& user)
{
    return displayName + ": no permission to open it; the port belongs to the group " + group +
           ". Join it with \"sudo adduser " + user + " " + group + "\", then log out and in again.";
}

}  // namespace platform
