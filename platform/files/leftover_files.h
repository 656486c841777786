#pragma once

#include <string>
#include <string_view>

namespace platform {

/// What runs cut short leave beside a file: the temporary files of an AtomicFileWriter that never got to its
/// Commit (a killed run), and a readout's "<target>.partial" once a later readout of the target is whole.

/// Whether `name` is a temporary file name that an AtomicFileWriter makes beside the file named
/// `targetName` (both without folders): "NAME.tmp-XXXXXX" (six letters or digits) on POSIX systems,
/// "NAME.tmp-PID-N" on Windows.
bool IsTemporaryNameOf(std::string_view name, std::string_view targetName);

/// Removes the temporary files beside `targetPath` that no running writer still writes: on POSIX systems a
/// writer holds an advisory lock (flock) on its temporary file until it is renamed, so only an unlocked one
/// goes; on Windows one whose writing process has ended and that no one holds open. Anything that does not
/// match the exact pattern, or is no regular file, stays.
void RemoveLeftoverTemporaries(const std::string& targetPath);

/// Removes the regular file at `path` when there is one (a link or a folder stays).
void RemoveLeftoverFile(const std::string& path);

/// For AtomicFileWriter on POSIX systems: takes the lock on the temporary file `fd` just created at `path`;
/// false when a cleaner got to it first (it is locked or no longer under that name), so the writer makes
/// another.
bool HoldTemporary(int fd, const std::string& path);

}  // namespace platform
