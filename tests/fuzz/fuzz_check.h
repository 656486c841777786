#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

/// A property that every input must keep; a broken one ends the run as a crash, so libFuzzer saves the input.
#define FUZZ_CHECK(condition)                                                                       \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "property broken at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (false)

namespace fuzz {

/// Hands out the fuzzer's bytes piece by piece; past the end it yields empty pieces and zeros.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(reinterpret_cast<const char*>(data), size) {}

    uint8_t Byte()
    {
        if (m_data.empty()) {
            return 0;
        }
        const auto byte = static_cast<uint8_t>(m_data.front());
        m_data.remove_prefix(1);
        return byte;
    }
    bool Flag() { return (Byte() & 1) != 0; }
    /// Bytes up to the next `separator` (which is consumed) or to the end.
    std::string_view Piece(char separator = '\n')
    {
        const size_t end = m_data.find(separator);
        const std::string_view piece = m_data.substr(0, end);
        m_data.remove_prefix(end == std::string_view::npos ? m_data.size() : end + 1);
        return piece;
    }
    std::string_view Rest()
    {
        const std::string_view rest = m_data;
        m_data = {};
        return rest;
    }

private:
    std::string_view m_data;
};

}  // namespace fuzz
