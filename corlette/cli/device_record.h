#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corlette/engine/transfer_outcome.h"

namespace corlette::cli {

enum class DeviceResult {
    Ok,
    Failed,
    Interrupted,
    /// Interrupted once the copy command had gone out: the device may already hold the new firmware.
    InterruptedAfterCopy,
    /// A PIC32 load: the image went over and the copy command out, but no menu afterwards said how the copy
    /// into the chip went.
    Unconfirmed,
};

/// What one port did with one device (or, when none came, with the wait for it).
struct DeviceRecord {
    std::u16string port;  ///< the name the dialog's port list shows
    int row = 0;
    /// Fields of the identification the device reported, in the order it reported them.
    std::vector<std::pair<std::u16string, std::u16string>> identification;
    DeviceResult result = DeviceResult::Failed;
    std::u16string error;   ///< one line; empty unless failed or interrupted
    std::u16string report;  ///< what the device reported about the transfer, when it reports anything (one line)
    std::vector<std::u16string> information;  ///< info: the panels' "label: value" lines
    std::int64_t bytes = 0;  ///< what went to the device (load, verify) or came from it (readout)
    /// Load, verify: the file as this device's transfer read it at its start (what the device got).
    std::optional<ImageDigest> image;
    double seconds = 0;
    std::optional<std::chrono::system_clock::time_point> start;  ///< when the device was found
    /// --reset: whether the reset went out after the command (nothing when none was asked for or tried).
    std::optional<bool> reset;
};

/// A station's boards so far.
struct BoardCounts {
    int ok = 0;
    int failed = 0;
    double seconds = 0;  ///< since the station started
    /// Boards finished per hour of the station's time so far.
    double PerHour() const { return seconds > 0 ? (ok + failed) * 3600.0 / seconds : 0; }
};

/// The identification in a few words: hardware and producer of a PIC32 device, software and version of a
/// ZEZ device; "-" when the device reported none.
std::u16string IdentificationSummary(const DeviceRecord& record);

/// The line a finished device gets: port, identification, "ok" or "FAILED  REASON", seconds.
std::u16string ResultLine(const DeviceRecord& record, bool english);

}  // namespace corlette::cli
