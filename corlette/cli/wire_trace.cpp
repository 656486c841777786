#include "corlette/cli/wire_trace.h"

#include <algorithm>

namespace corlette::cli {

namespace {

using namespace std::chrono_literals;

// Bytes of one direction with a pause shorter than this between them are one message.
constexpr auto kMessageGap = 100ms;
// A stream without a pause (the probe, a load's blocks) is cut into messages of at most this long.
constexpr auto kLongestMessage = 500ms;
constexpr std::size_t kFirstLines = 2;
constexpr std::size_t kShownCharacters = 100;
constexpr std::size_t kHexPerLine = 32;

std::string Readable(std::string_view bytes)
{
    std::string text;
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '\r') {
            text += "\\r";
        } else if (ch == '\n') {
            text += "\\n";
        } else if (ch == '\t') {
            text += "\\t";
        } else if (ch == '\\' || ch == '"') {
            text += '\\';
            text += ch;
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += ch;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            text += hex;
        }
    }
    return text;
}

/// The message up to the end of its first lines (a reply of the device can be a whole menu).
std::string_view FirstLines(std::string_view bytes)
{
    std::size_t lines = 0;
    bool inText = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool lineEnd = bytes[i] == '\r' || bytes[i] == '\n';
        if (!lineEnd) {
            inText = true;
        } else if (inText) {
            inText = false;
            if (++lines == kFirstLines) {
                return bytes.substr(0, i + 1);
            }
        }
    }
    return bytes;
}

}  // namespace

WireTrace::WireTrace(std::FILE* stream, int level) : m_stream(stream), m_level(level), m_start(Clock::now()) {}

platform::SerialPort::WireObserver WireTrace::ObserverFor(const std::string& port)
{
    return [this, port](bool sent, const std::uint8_t* data, std::size_t count) { Add(port, sent, data, count); };
}

std::string WireTrace::Describe(bool sent, const std::string& bytes, int level)
{
    const std::string_view shown = FirstLines(bytes);
    std::string readable = Readable(shown);
    const bool cut = shown.size() < bytes.size() || readable.size() > kShownCharacters;
    if (readable.size() > kShownCharacters) {
        readable.resize(kShownCharacters);
    }
    std::string line = std::string(sent ? "-> \"" : "<- \"") + readable + (cut ? "\"..." : "\"") + "  (" +
                       std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte)" : " bytes)");
    if (level >= 2) {
        for (std::size_t at = 0; at < bytes.size(); at += kHexPerLine) {
            line += "\n   ";
            for (std::size_t i = at; i < std::min(bytes.size(), at + kHexPerLine); ++i) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(bytes[i]));
                line += hex;
            }
        }
    }
    return line;
}

void WireTrace::Add(const std::string& port, bool sent, const std::uint8_t* data, std::size_t count)
{
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    auto [entry, fresh] = m_pending.try_emplace(port);
    Message& message = entry->second;
    if (!fresh && !message.bytes.empty() &&
        (message.sent != sent || now - message.last >= kMessageGap || now - message.first >= kLongestMessage)) {
        Write(port, message);
    }
    if (message.bytes.empty()) {
        message.sent = sent;
        message.first = now;
    }
    message.bytes.append(reinterpret_cast<const char*>(data), count);
    message.last = now;
}

void WireTrace::Write(const std::string& port, Message& message)
{
    const double seconds = std::chrono::duration<double>(message.first - m_start).count();
    std::fprintf(m_stream, "[%9.3f] %s %s\n", seconds, port.c_str(),
                 Describe(message.sent, message.bytes, m_level).c_str());
    std::fflush(m_stream);
    message.bytes.clear();
}

void WireTrace::WriteEnded()
{
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    for (auto& [port, message] : m_pending) {
        if (!message.bytes.empty() && now - message.last >= kMessageGap) {
            Write(port, message);
        }
    }
}

void WireTrace::WriteAll()
{
    std::lock_guard lock(m_mutex);
    for (auto& [port, message] : m_pending) {
        if (!message.bytes.empty()) {
            Write(port, message);
        }
    }
}

}  // namespace corlette::cli
