#include "larkspan/cli/trace_stream.h"

#include <chrono>
#include <cstdio>

#include "platform/process/secret_memory.h"

namespace larkspan::cli {

namespace {

std::mutex g_traceMutex;

std::string two(long long value, int width)
{
    std::string text = std::to_string(value);
    return std::string(text.size() < static_cast<size_t>(width) ? width - text.size() : 0, '0') + text;
}

/// The time of day in UTC: "20:41:07.123".
std::string timeOfDay()
{
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    const auto sinceMidnight = duration_cast<milliseconds>(now) % duration_cast<milliseconds>(days(1));
    const hh_mm_ss<milliseconds> time(sinceMidnight);
    return two(time.hours().count(), 2) + ':' + two(time.minutes().count(), 2) + ':' +
           two(time.seconds().count(), 2) + '.' + two(time.subseconds().count(), 3);
}

/// Writes `shown` (one or more lines) with the time of day and the device before the first.
void writeTrace(const std::string& device, const std::string& shown)
{
    const std::string text = timeOfDay() + "  " + device + "  " + shown + '\n';
    const std::lock_guard lock(g_traceMutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

/// Overwrites every copy of a secret in `bytes` with as many "*".
void maskSecrets(std::string& bytes, const std::vector<std::string>& secrets)
{
    for (const std::string& secret : secrets) {
        if (secret.empty()) {
            continue;
        }
        for (size_t at = bytes.find(secret); at != std::string::npos;
             at = bytes.find(secret, at + secret.size())) {
            bytes.replace(at, secret.size(), secret.size(), '*');
        }
    }
}

}  // namespace

TraceStream::TraceStream(std::string device, std::vector<std::string> secrets)
    : std::ostream(&m_buffer), m_buffer(std::move(device), std::move(secrets))
{
}

TraceStream::~TraceStream()
{
    flush();
}

std::string TraceStream::shownLine(std::string line, const std::vector<std::string>& secrets)
{
    for (const std::string& secret : secrets) {
        if (secret.empty()) {
            continue;
        }
        for (size_t at = line.find(secret); at != std::string::npos; at = line.find(secret, at + 3)) {
            line.replace(at, secret.size(), "***");
        }
    }
    std::string shown;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static const char digits[] = "0123456789abcdef";
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0xF];
        } else {
            shown += c;
        }
    }
    platform::WipeText(line);
    return shown;
}

TraceStream::Buffer::Buffer(std::string device, std::vector<std::string> secrets)
    : m_device(std::move(device)), m_secrets(std::move(secrets))
{
}

TraceStream::Buffer::~Buffer()
{
    emit();
    for (std::string& secret : m_secrets) {
        platform::WipeText(secret);
    }
}

void TraceStream::Buffer::take(char c)
{
    if (c == '\n') {
        emit();
    } else if (c != '\r') {
        m_line += c;
    }
}

void TraceStream::Buffer::emit()
{
    if (m_line.empty()) {
        return;
    }
    writeTrace(m_device, shownLine(m_line, m_secrets));
    platform::WipeText(m_line);
    m_line.clear();
}

TraceStream::Buffer::int_type TraceStream::Buffer::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        take(traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
}

std::streamsize TraceStream::Buffer::xsputn(const char_type* text, std::streamsize count)
{
    for (std::streamsize i = 0; i < count; ++i) {
        take(text[i]);
    }
    return count;
}

int TraceStream::Buffer::sync()
{
    // a line the exchange flushed without its end is a line of its own
    emit();
    return 0;
}

WireHexTrace::WireHexTrace(std::string device, std::vector<std::string> secrets)
    : m_device(std::move(device)), m_secrets(std::move(secrets))
{
}

WireHexTrace::~WireHexTrace()
{
    for (std::string& secret : m_secrets) {
        platform::WipeText(secret);
    }
}

platform::TcpClient::WireObserver WireHexTrace::observer()
{
    return [this](bool sent, const uint8_t* data, size_t count) {
        std::string bytes(reinterpret_cast<const char*>(data), count);
        writeTrace(m_device, shownBytes(sent, bytes, m_secrets));
        platform::WipeText(bytes);
    };
}

std::string WireHexTrace::shownBytes(bool sent, std::string bytes, const std::vector<std::string>& secrets)
{
    constexpr size_t kPerLine = 32;
    static const char digits[] = "0123456789ABCDEF";
    maskSecrets(bytes, secrets);
    std::string shown = std::string(sent ? "-> " : "<- ") + std::to_string(bytes.size()) +
                        (bytes.size() == 1 ? " byte" : " bytes");
    for (size_t i = 0; i < bytes.size(); ++i) {
        shown += i % kPerLine == 0 ? "\n   " : "";
        const auto byte = static_cast<unsigned char>(bytes[i]);
        shown += ' ';
        shown += digits[byte >> 4];
        shown += digits[byte & 0xF];
    }
    platform::WipeText(bytes);
    return shown;
}

}  // namespace larkspan::cli
