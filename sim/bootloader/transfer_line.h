#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/bootloader/bootloader_device.h"

namespace sim::bootloader {

/// Takes bulk data off the line as it comes. The device's own input pacing is off while it runs (it is
/// restored at the end): what a bulk transfer sends is at the device as soon as the program's write has
/// returned, as on a real line, where a write returns once its bytes have gone out (the program paces its
/// bulk writes to the line rate itself).
class LineReceiver {
public:
    explicit LineReceiver(CommandContext& context);
    ~LineReceiver();
    LineReceiver(const LineReceiver&) = delete;
    LineReceiver& operator=(const LineReceiver&) = delete;

    /// Up to `max` bytes: waits for the first one at most `silence`, then takes what has arrived.
    std::vector<uint8_t> Receive(size_t max, std::chrono::milliseconds silence);
    /// Exactly `count` bytes unless the line stays silent for `silence`; returns what arrived.
    std::vector<uint8_t> ReceiveExactly(size_t count, std::chrono::milliseconds silence);

private:
    CommandContext& m_context;
    bool m_previousPaceInput = false;
};

/// Sends towards the program at the line rate when the device paces its output (the device's own pacing is
/// bypassed while it runs), otherwise at once. Keeps time across calls within one command.
class LineSender {
public:
    explicit LineSender(CommandContext& context);
    ~LineSender();
    LineSender(const LineSender&) = delete;
    LineSender& operator=(const LineSender&) = delete;

    /// False when the device is being destroyed before everything went out.
    bool Send(const std::vector<uint8_t>& bytes);
    bool Send(const std::string& text);

private:
    using Clock = std::chrono::steady_clock;

    CommandContext& m_context;
    bool m_paced = false;
    Clock::duration m_byteTime{};
    Clock::time_point m_next{};
};

/// Time of one byte on the line at `baudRate` (start bit, 8 data bits, stop bit).
std::chrono::nanoseconds LineByteTime(uint32_t baudRate);

}  // namespace sim::bootloader
