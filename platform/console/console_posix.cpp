#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/console/console.h"
#include "platform/files/posix_io.h"
#include "platform/text/text.h"

namespace platform {

namespace {

int DescriptorOf(ConsoleStream stream)
{
    switch (stream) {
    case ConsoleStream::Input:
        return STDIN_FILENO;
    case ConsoleStream::Output:
        return STDOUT_FILENO;
    case ConsoleStream::Error:
        return STDERR_FILENO;
    }
    return -1;
}

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = posix::RetryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (count <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

/// The console's form of a text: UTF-8 under a UTF-8 locale, else ASCII.
std::string ConsoleBytes(std::u16string_view text)
{
    // the locale of the run; the variables are read once, before any thread could change them
    static const bool utf8 =
        LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    return utf8 ? Utf16ToUtf8(text) : AsciiSpelling(text);
}

/// Echo off while it lives; the terminal's mode as it was afterwards.
class EchoOff {
public:
    explicit EchoOff(int fd) : m_fd(fd)
    {
        if (::tcgetattr(fd, &m_saved) != 0) {
            return;
        }
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK);
        quiet.c_lflag |= ECHONL;  // the user's Enter still moves to a new line
        m_active = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (m_active) {
            (void)::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool Active() const { return m_active; }

private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
};

}  // namespace

bool IsTerminal(ConsoleStream stream)
{
    return ::isatty(DescriptorOf(stream)) == 1;
}

std::optional<int> TerminalWidth(ConsoleStream stream)
{
    winsize size{};
    if (!IsTerminal(stream) || ::ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return std::nullopt;
    }
    return static_cast<int>(size.ws_col);
}

std::optional<int> TerminalRows(ConsoleStream stream)
{
    winsize size{};
    if (!IsTerminal(stream) || ::ioctl(DescriptorOf(stream), TIOCGWINSZ, &size) != 0 || size.ws_row == 0) {
        return std::nullopt;
    }
    return static_cast<int>(size.ws_row);
}

void WriteConsoleText(ConsoleStream stream, std::u16string_view text)
{
    const std::string bytes = ConsoleBytes(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stream == ConsoleStream::Error ? stderr : stdout);
}

PasswordInput ReadPasswordWithoutEcho(std::u16string_view prompt)
{
    PasswordInput input;
    if (!IsTerminal(ConsoleStream::Input)) {
        input.error = PasswordError::NotATerminal;
        return input;
    }
    EchoOff echoOff(STDIN_FILENO);
    if (!echoOff.Active()) {
        input.error = PasswordError::ReadFailed;
        return input;
    }
    // the prompt only once the echo is off: switching it off discards what was typed, and nothing typed after
    // the prompt may be lost or shown
    WriteAll(STDERR_FILENO, ConsoleBytes(prompt));
    std::string line;
    for (;;) {
        char byte = 0;
        // no retry on EINTR: Ctrl+C ends the prompt, the caller asks its interrupt source what to do
        const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
        if (count < 0) {
            input.error = errno == EINTR ? PasswordError::Interrupted : PasswordError::ReadFailed;
            break;
        }
        if (count == 0) {
            input.error = PasswordError::EndOfInput;
            break;
        }
        if (byte == '\n') {
            break;
        }
        if (line.size() == kMaxPasswordBytes) {
            input.error = PasswordError::TooLong;
            continue;  // the rest of the line is read, so it does not reach the next prompt
        }
        line += byte;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (input.error == PasswordError::None) {
        input.password = Utf8ToUtf16(line);
    }
    std::fill(line.begin(), line.end(), '\0');
    return input;
}

}  // namespace platform
