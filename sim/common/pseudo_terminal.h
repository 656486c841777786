#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/posix_io.h"

namespace sim {

/// The device end of a pseudo-terminal: the program under test opens SlavePath() as its serial port.
/// The line is raw from the start. The device end keeps a handle on the slave too, so that it keeps working
/// while the program closes and reopens its port.
class PseudoTerminal {
public:
    PseudoTerminal();  ///< throws std::runtime_error when no pseudo-terminal can be had
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    int MasterFd() const { return m_master.Get(); }

    /// The adapter pulled out: both of the device end's handles are closed, so that the program's poll on its
    /// port reports a hang-up, its reads return 0 bytes at once and its writes fail with EIO.
    void Unplug();
    /// The adapter plugged in again: a new pseudo-terminal (a new SlavePath). Throws as the constructor does.
    void PlugIn();
    bool Plugged() const { return m_master.Valid(); }

    /// Bytes the program wrote, waiting at most `timeout` for the first one; empty on time-out.
    std::vector<uint8_t> ReadSome(std::chrono::milliseconds timeout, size_t max = 4096);
    /// Writes all bytes towards the program (bounded by `timeout`); returns how many went out.
    size_t Write(const std::vector<uint8_t>& bytes,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
    size_t Write(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    platform::posix::UniqueFd m_master;
    platform::posix::UniqueFd m_slaveKeeper;
    std::string m_slavePath;
};

}  // namespace sim
