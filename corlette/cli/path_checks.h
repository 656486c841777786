#pragma once

#include <string>

namespace corlette::cli {

/// Paths are UTF-8, as the system takes them.

/// `path` made absolute against the working folder and cleaned ("." and ".." resolved by their text, doubled
/// separators merged); a trailing separator stays. Links are not followed.
std::string AbsolutePath(const std::string& path);

/// The folder an absolute path lies in ("/" for a path in the root folder).
std::string FolderOf(const std::string& absolutePath);

/// Whether something exists at `path` (links followed: a dangling link is nothing).
bool Exists(const std::string& path);
bool IsFolder(const std::string& path);

/// Something that exists at `path` but is no regular file: a FIFO or a device would block a read or never
/// end, a folder cannot be read or replaced as a file.
bool ExistsButNotRegular(const std::string& path);

/// A folder this user may create files in.
bool FolderWritable(const std::string& folder);

}  // namespace corlette::cli
