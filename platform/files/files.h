#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

/// Paths are UTF-8 everywhere; on Windows they reach the wide-character calls as UTF-16.

enum class FileError {
    None,
    NotFound,
    AccessDenied,
    NotARegularFile,  ///< a folder, a FIFO, a device: refused before it is opened
    TooLarge,         ///< larger than the caller's cap
    ReadFailed,
    WriteFailed,      ///< includes a full disk
    RenameFailed,     ///< the complete temporary file could not replace the target
    Other,
};

const char* ToString(FileError error);

/// Whether `path` names a regular file (symbolic links followed). Looks only at the file's attributes, so
/// a FIFO or a device is never opened by the check.
FileError CheckRegularFile(const std::string& path);

struct FileContents {
    FileError error = FileError::None;
    std::string bytes;  ///< the whole file when `error` is None
};

/// Reads the whole regular file at `path`; a file of more than `maxBytes` bytes is TooLarge and nothing is
/// kept of it.
FileContents ReadWholeFile(const std::string& path, std::size_t maxBytes);

/// Replaces a file only with complete, checked contents: everything goes into a temporary file beside the
/// target; Commit flushes it to the disk and renames it over the target. Until Commit succeeds the target
/// is untouched, and on every failure, or when the writer is destroyed without Commit, the temporary file
/// is removed. The first failed write sticks: later writes do nothing and Commit reports it.
class AtomicFileWriter {
public:
    AtomicFileWriter();
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    /// Creates the temporary file for `targetPath`. A target that exists and is not a regular file is
    /// refused (NotARegularFile).
    FileError Open(const std::string& targetPath);
    FileError Write(std::string_view bytes);
    /// Flushes, closes and renames; None only when the target now holds exactly what was written.
    FileError Commit();
    /// Removes the temporary file; the target stays as it was.
    void Discard();

    /// The temporary file's path while one is open (for tests and diagnostics).
    std::string TemporaryPath() const;

private:
    struct Backend;
    std::unique_ptr<Backend> m_backend;
};

/// Creates the folder `path` and the folders above it that are missing; None when it exists afterwards,
/// NotARegularFile when a file stands where a folder should.
FileError MakeFolders(const std::string& path);

/// Writes `bytes` to `path` through an AtomicFileWriter.
FileError WriteWholeFile(const std::string& path, std::string_view bytes);

/// As WriteWholeFile; but where the folder takes no new file (so no temporary file can stand beside the
/// target) while the existing regular file itself may be written, the file is rewritten in place instead.
FileError RewriteFile(const std::string& path, std::string_view bytes);

/// Truncates the existing regular file at `path` and writes `bytes` into it, flushed to the disk; never
/// creates a file. RewriteFile's way for a folder that takes no new file.
FileError OverwriteFileInPlace(const std::string& path, std::string_view bytes);

}  // namespace platform
