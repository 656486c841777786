#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace platform {

/// The first line of a regular file or of a pipe (a named pipe, `<(command)`), read with bounds: at most
/// `maxBytes` bytes, and a pipe is waited on for at most `pipeTimeout`, in steps that ask `stopped` whether to
/// give up. A pipe is read only up to its first line end; the rest of it is left alone.
struct FirstLine {
    enum class Outcome {
        Line,         ///< `line` holds the first line without its line end (it may end in '\r')
        Unreadable,   ///< missing, no file or pipe, or a read failed
        SilentPipe,   ///< a pipe that brought no line end within the time-out
        Interrupted,  ///< `stopped` said so while waiting for a pipe
    };
    Outcome outcome = Outcome::Unreadable;
    std::string line;
};

FirstLine ReadFirstLine(const std::string& path, std::size_t maxBytes, std::chrono::milliseconds pipeTimeout,
                        std::chrono::milliseconds pollStep, const std::function<bool()>& stopped);

}  // namespace platform
