#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corlette {

enum class TransferKind { None, Load, Readout, Verify };

/// How a load, readout or verify ended.
enum class TransferResult {
    Running,      ///< not ended yet
    Ok,           ///< load: the device took the whole file (PIC32: the copy command went out; ZEZ: the device
                  ///< reported no errors); readout: the file holds the whole flash; verify: file and flash match
    FileProblem,  ///< the file could not be opened or written, or its length does not fit; nothing was sent
    Declined,     ///< load: the compatibility question was answered with Cancel; nothing was sent
    NotStarted,   ///< the device did not confirm the start (load, verify) or never got ready (readout)
    Refused,      ///< load: the device did not acknowledge every block, or reported errors
    Incomplete,   ///< readout: the stream was empty, not whole packets, far slower than the line, or never
                  ///< ended; verify: the device gave no verdict; ZEZ load: the device sent no final report
    Different,    ///< verify: the device reported a difference
    Cancelled,    ///< stopped by the user or by the controller going away (a readout keeps what came in
                  ///< "<target>.partial")
    PortLost,     ///< the port went away in the middle of it (an adapter pulled out)
};

/// A file's bytes as a transfer read them: their length and SHA-256.
struct ImageDigest {
    std::uint64_t size = 0;
    std::array<std::uint8_t, 32> sha256{};
    bool operator==(const ImageDigest&) const = default;
};

/// What one transfer did, as the transfer thread saw it end.
struct TransferOutcome {
    TransferKind kind = TransferKind::None;
    TransferResult result = TransferResult::Running;
    /// Load and verify: the bytes of blocks or chunks that went to the device; readout: the bytes received.
    std::uint64_t bytes = 0;
    /// Load: "\rSprog\r" went out, so the chip may hold the new firmware even if the load is cut short.
    bool copyCommandSent = false;
    /// The text of the box that ended the transfer (empty when it ended without one); for a ZEZ load the
    /// device's report as the information display shows it.
    std::u16string detail;
    /// Load and verify: the file as the transfer read it at its start, the very bytes it sends from; empty
    /// when it read none.
    std::optional<ImageDigest> image;
    /// Load: the device stopped answering; the acknowledgements of its blocks or its final report did not
    /// come within their bound.
    bool deviceSilent = false;
    /// Verify: the numbers (from 1) of the blocks the device reported as different from the file.
    std::vector<std::uint32_t> differingBlocks;
    bool operator==(const TransferOutcome&) const = default;
};

}  // namespace corlette
