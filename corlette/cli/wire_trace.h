#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "platform/serial/serial_port.h"

namespace corlette::cli {

/// The conversation with the devices of a run on standard error, readable: each command and each reply on
/// a line of its own with the time since the start, the port, the direction ("->" to the device, "<-" from
/// it), its first lines and its length; at level 2 followed by its bytes in hex. Bytes of one direction that
/// follow each other closely are one message. Thread-safe: every port's workers report into it.
class WireTrace {
public:
    WireTrace(std::FILE* stream, int level);
    WireTrace(const WireTrace&) = delete;
    WireTrace& operator=(const WireTrace&) = delete;

    /// What a port's engine reports its bytes to.
    platform::SerialPort::WireObserver ObserverFor(const std::string& port);
    /// Writes out the messages that have ended (quiet for a while); call a few times a second.
    void WriteEnded();
    /// Writes out every message (at the end of the run).
    void WriteAll();

    /// The lines of one message as the trace shows them (without the time and the port).
    static std::string Describe(bool sent, const std::string& bytes, int level);

private:
    using Clock = std::chrono::steady_clock;
    struct Message {
        bool sent = false;
        std::string bytes;
        Clock::time_point first{};
        Clock::time_point last{};
    };

    void Add(const std::string& port, bool sent, const std::uint8_t* data, std::size_t count);
    void Write(const std::string& port, Message& message);  // with the mutex held

    std::FILE* const m_stream;
    const int m_level;
    const Clock::time_point m_start;
    std::mutex m_mutex;
    std::map<std::string, Message> m_pending;  // per port, the message still growing
};

}  // namespace corlette::cli
