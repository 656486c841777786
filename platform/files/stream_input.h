#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/files.h"

namespace platform {

/// Whether `path` names a named pipe (also what "<(...)" hands a program), without opening it.
bool IsNamedPipe(const std::string& path);

struct StreamContents {
    FileError error = FileError::None;
    /// Nothing came for `bound` (no writer, or one that neither writes nor ends); `error` is ReadFailed.
    bool timedOut = false;
    std::string bytes;  ///< the whole stream when `error` is None
};

/// Reads a stream to its end: standard input for "-", otherwise the named pipe at `path`. More than
/// `maxBytes` bytes is TooLarge and nothing is kept. Each wait for the next bytes is bounded by `bound`.
StreamContents ReadWholeStream(const std::string& path, std::size_t maxBytes, std::chrono::milliseconds bound);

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
