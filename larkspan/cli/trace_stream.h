#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/network/tcp_client.h"

namespace larkspan::cli {

/// The exchanges' diagnostic lines of one device as a trace on standard error: each line with the time of
/// day (UTC, milliseconds) and the device's address, control characters shown as \xNN, and every copy of the
/// password replaced by "***" before it is written. Lines of several devices never interleave.
class TraceStream : public std::ostream {
public:
    /// `secrets`: the forms the password may take in a line (as typed, as the device's code page sends it).
    TraceStream(std::string device, std::vector<std::string> secrets);
    ~TraceStream() override;
    TraceStream(const TraceStream&) = delete;
    TraceStream& operator=(const TraceStream&) = delete;

    /// The line as the trace shows it, without time and device: secrets masked, control characters visible.
    static std::string shownLine(std::string line, const std::vector<std::string>& secrets);

private:
    class Buffer : public std::streambuf {
    public:
        Buffer(std::string device, std::vector<std::string> secrets);
        ~Buffer() override;
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char_type* text, std::streamsize count) override;
        int sync() override;

    private:
        void take(char c);
        void emit();

        std::string m_device;
        std::vector<std::string> m_secrets;
        std::string m_line;
    };
    Buffer m_buffer;
};

/// At -vv, the bytes of one device's connection in hex next to its diagnostic lines: each send and each
/// receive as a line with the time of day, the device, the direction ("->" to the device, "<-" from it) and
/// its length, then its bytes, 32 to a line. Every copy of the password in them is shown as "*" bytes.
class WireHexTrace {
public:
    /// `secrets` as for TraceStream.
    WireHexTrace(std::string device, std::vector<std::string> secrets);
    ~WireHexTrace();
    WireHexTrace(const WireHexTrace&) = delete;
    WireHexTrace& operator=(const WireHexTrace&) = delete;

    /// What the device's connection reports its bytes to; valid while this trace lives.
    platform::TcpClient::WireObserver observer();

    /// The lines of one send or receive as the trace shows them, without time and device.
    static std::string shownBytes(bool sent, std::string bytes, const std::vector<std::string>& secrets);

private:
    std::string m_device;
    std::vector<std::string> m_secrets;
};

}  // namespace larkspan::cli
