#pragma once

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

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

}  // namespace larkspan::cli
