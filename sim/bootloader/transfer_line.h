#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/bootloader/bootloader_device.h"

namespace sim::bootloader {

/// Takes bulk data off the line as a device at the line rate does. A pseudo-terminal accepts whatever the
/// program writes at once, so, when the device paces its input, the receiver holds the program's side back
/// (tcflow) for as long as the bytes taken would have needed on the wire: the program's writes then last
/// the line time, while every byte is at the device as soon as it was written, as on a real line where a
/// write returns once its bytes have gone out.
///
/// For the lifetime of the receiver the device's own input pacing is off; it is restored at the end.
class LineReceiver {
public:
    explicit LineReceiver(CommandContext& context);
    ~LineReceiver();
    LineReceiver(const LineReceiver&) = delete;
    LineReceiver& operator=(const LineReceiver&) = delete;

    /// Up to `max` bytes: waits for the first one at most `silence` (counted only while the program may
    /// send), then takes what has arrived, without waiting further.
    std::vector<uint8_t> Receive(size_t max, std::chrono::milliseconds silence);
    /// Exactly `count` bytes unless the line stays silent for `silence`; returns what arrived.
    std::vector<uint8_t> ReceiveExactly(size_t count, std::chrono::milliseconds silence);

private:
    using Clock = std::chrono::steady_clock;

    void Hold(bool hold);
    void ReleaseWhenDue();
    /// Charges the wire with `count` bytes and holds the program back while they would still be on it.
    void Account(size_t count);

    CommandContext& m_context;
    bool m_paced = false;
    bool m_previousPaceInput = false;
    bool m_held = false;
    int m_fd = -1;
    Clock::duration m_byteTime{};
    Clock::time_point m_lineFreeAt{};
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
