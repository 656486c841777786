/*
 * Asks stat what a path names and access() what the user may do with it, so nothing is opened or
 * changed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_access.h"

namespace platform {

namespace {

Access Check(const std::string& path, int mode)
{
    if (::access(path.c_str(), mode) == 0) {
        return Access::Allowed;
    }
    // EROFS comes up when writing is asked for on a read-only file system.
    return errno == EACCES || errno == EPERM || errno == EROFS ? Access::Denied : Access::Failed;
}

}  // namespace

PathKind KindOfPath(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return PathKind::Missing;
    }
    if (S_ISREG(status.st_mode)) {
        return PathKind::RegularFile;
    }
    return S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::Other;
}

Access MayRead(const std::string& path)
{
    return Check(path, R_OK);
}

Access MayWrite(const std::string& path)
{
    return Check(path, W_OK);
}

Access FolderTakesNewFile(const std::string& folder)
{
    // Making an entry takes search permission as well as write permission on the folder.
    return Check(folder, W_OK | X_OK);
}

}  // namespace platform
