#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

/// Reads a stream to its end: standard input for "-", otherwise the named pipe or other non-regular file at
/// `path` (opening a pipe waits for its writer). More than `maxBytes` bytes is TooLarge and nothing is kept.
FileContents ReadWholeStream(const std::string& path, std::size_t maxBytes);

/// A file that takes whole lines at its end, each on the disk before Append returns, so that a power cut
/// loses at most the line being written. Created when missing; never truncated.
class AppendFile {
public:
    AppendFile();
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    FileError Open(const std::string& path);
    /// Writes `line` and flushes it to the disk; None only when all of it is there.
    FileError Append(std::string_view line);

private:
    struct Backend;
    std::unique_ptr<Backend> m_backend;
};

}  // namespace platform
