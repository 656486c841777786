#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files/files.h"

namespace platform {

/// A regular file opened for reading. Opening never waits on a FIFO or a device put in the file's place: such
/// a thing is refused (NotARegularFile).
class ReadableFile {
public:
    ReadableFile();
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    FileError Open(const std::string& path);
    bool IsOpen() const;
    /// The size when it was opened.
    std::int64_t Size() const;
    /// Reads exactly `count` bytes from `offset`; false when the file ends before or a read fails.
    bool ReadAt(std::int64_t offset, char* target, std::size_t count);
    void Close();

private:
    struct Backend;
    std::unique_ptr<Backend> m_backend;
};

struct FileStart {
    FileError error = FileError::None;
    std::string bytes;       ///< at most the first `maxBytes` bytes
    std::int64_t size = 0;   ///< the whole file's size
};

/// Reads at most the first `maxBytes` bytes of the regular file at `path`; a larger file is not refused.
FileStart ReadFileStart(const std::string& path, std::size_t maxBytes);

}  // namespace platform
