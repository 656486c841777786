#pragma once

#include <string>

namespace platform {

/// What a path names, symbolic links followed. Looks only at attributes: nothing is opened.
enum class PathKind { Missing, RegularFile, Folder, Other };

PathKind KindOfPath(const std::string& path);

/// The answer of an access check made before the work starts.
enum class Access {
    Allowed,
    Denied,  ///< the system refuses this user (permissions, a read-only medium or file)
    Failed,  ///< the path is missing or could not be looked at
};

/// May the current user read the file at `path`?
Access MayRead(const std::string& path);

/// May the current user write the file at `path` (a folder: may it take a new file)? Decided by the user's
/// real right, as a write would meet it (on Windows by trying: the file is opened for writing and closed
/// unchanged), never by an attribute alone. A file another program holds is Denied while it holds it.
Access MayWrite(const std::string& path);

/// May the folder at `folder` take a new file from the current user (created, later renamed)?
Access FolderTakesNewFile(const std::string& folder);

}  // namespace platform
