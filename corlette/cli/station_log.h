#pragma once

#include <chrono>
#include <string>

#include "corlette/cli/device_record.h"
#include "platform/files/stream_input.h"

namespace corlette::cli {

/// A station's production log: one JSON line per board, appended as the board ends and on the disk before
/// the next one starts. Used from one thread at a time.
class StationLog {
public:
    /// False when the file cannot be opened for appending.
    bool Open(const std::string& path);
    /// Appends the board's line; false when it did not reach the disk whole.
    bool Append(const DeviceRecord& record, int board, std::chrono::system_clock::time_point ended);

private:
    platform::AppendFile m_file;
};

/// The line a board gets: its number in the run, port, time it ended, identification, the image's SHA-256,
/// result, error and seconds; one line, no line end.
std::string BoardLine(const DeviceRecord& record, int board, std::chrono::system_clock::time_point ended);

}  // namespace corlette::cli
