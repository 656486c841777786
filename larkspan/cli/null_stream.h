#pragma once

#include <ostream>
#include <streambuf>

namespace larkspan::cli {

/// Takes the exchanges' diagnostic lines and drops them: a run's output is its result lines and report.
class NullStream : public std::ostream {
public:
    NullStream() : std::ostream(&m_buffer) {}

private:
    class Buffer : public std::streambuf {
    protected:
        int_type overflow(int_type c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char_type*, std::streamsize count) override { return count; }
    };
    Buffer m_buffer;
};

}  // namespace larkspan::cli
