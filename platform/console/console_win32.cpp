/*
 * Implements the console functions with the Win32 console API. Output takes one of two paths: a
 * console window gets UTF-16 through WriteConsoleW, while a file or pipe gets UTF-8. Whether
 * GetConsoleMode succeeds on a handle decides which, and also what counts as a terminal. Reading a
 * password saves the console's mode, switches echo off through EchoOff and collects one line unit
 * by unit; the destructor puts the saved mode back on each return after that.
 */
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "platform/console/console.h"
#include "platform/text/text.h"

namespace platform {

namespace {

HANDLE HandleOf(ConsoleStream stream)
{
    switch (stream) {
    case ConsoleStream::Input:
        return GetStdHandle(STD_INPUT_HANDLE);
    case ConsoleStream::Output:
        return GetStdHandle(STD_OUTPUT_HANDLE);
    case ConsoleStream::Error:
        return GetStdHandle(STD_ERROR_HANDLE);
    }
    // No console call accepts this handle, so an unknown stream counts as no terminal.
    return INVALID_HANDLE_VALUE;
}

bool IsConsoleWindow(HANDLE handle)
{
    DWORD mode = 0;
    // The mode itself is not used: the call fails for files and pipes, and that is the answer.
    return GetConsoleMode(handle, &mode) != 0;
}

/// The whole text into a console window, in as many calls as it takes.
void WriteToConsoleWindow(HANDLE handle, std::u16string_view text)
{
    // wchar_t has 16 bits on Windows, so the UTF-16 units are copied one to one.
    const std::wstring wide(text.begin(), text.end());
    std::size_t done = 0;
    while (done < wide.size()) {
        DWORD written = 0;
        // One call gets at most 8192 units: 20000 go out as 8192, 8192 and 3616.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        // A call that succeeds but writes nothing also ends the loop, which would otherwise never
        // advance.
        if (!WriteConsoleW(handle, wide.c_str() + done, chunk, &written, nullptr) || written == 0) {
            return;
        }
        done += written;
    }
}

/// A console window's text goes in as UTF-16; a file or pipe gets UTF-8.
void WriteText(HANDLE handle, std::u16string_view text)
{
    DWORD written = 0;
    if (IsConsoleWindow(handle)) {
        WriteToConsoleWindow(handle, text);
        return;
    }
    const std::string bytes = Utf16ToUtf8(text);
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

/// Echo off while it lives; the console's mode as it was afterwards.
class EchoOff {
public:
    EchoOff(HANDLE input, DWORD saved) : m_input(input), m_saved(saved)
    {
        // Line input makes a read wait for Enter, and processed input lets the system handle
        // Ctrl+C instead of passing it on as a character. Both are forced on in case the saved
        // mode lacks them.
        const DWORD quiet = (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT;
        m_active = SetConsoleMode(input, quiet) != 0;
    }
    ~EchoOff()
    {
        // If the mode was never changed, there is nothing to put back.
        if (m_active) {
            SetConsoleMode(m_input, m_saved);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool Active() const { return m_active; }

private:
    HANDLE m_input;
    DWORD m_saved;
    bool m_active = false;
};

}  // namespace

bool IsTerminal(ConsoleStream stream)
{
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

std::optional<int> TerminalWidth(ConsoleStream stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // Screen buffer information exists for output handles only, so the input stream has no size.
    if (stream == ConsoleStream::Input || !GetConsoleScreenBufferInfo(HandleOf(stream), &info)) {
        return std::nullopt;
    }
    // Both edges are inclusive: Left 0 and Right 119 make 120 columns. It is the visible window
    // that counts, not the buffer, which can be larger.
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    return width > 0 ? std::optional<int>(width) : std::nullopt;
}

std::optional<int> TerminalRows(ConsoleStream stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (stream == ConsoleStream::Input || !GetConsoleScreenBufferInfo(HandleOf(stream), &info)) {
        return std::nullopt;
    }
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return rows > 0 ? std::optional<int>(rows) : std::nullopt;
}

void WriteConsoleText(ConsoleStream stream, std::u16string_view text)
{
    std::FILE* file = stream == ConsoleStream::Error ? stderr : stdout;
    const HANDLE handle = HandleOf(stream);
    if (IsConsoleWindow(handle)) {
        // what the C library still holds goes first, so the lines keep their order
        std::fflush(file);
        WriteToConsoleWindow(handle, text);
        return;
    }
    const std::string bytes = Utf16ToUtf8(text);
    // Goes through the C library, so it stays in order with other output written to the same FILE.
    std::fwrite(bytes.data(), 1, bytes.size(), file);
}

PasswordInput ReadPasswordWithoutEcho(std::u16string_view prompt)
{
    PasswordInput input;
    const HANDLE handle = HandleOf(ConsoleStream::Input);
    DWORD saved = 0;
    // The mode read here serves twice: failure means there is no console to ask, and success gives
    // EchoOff the mode to restore.
    if (!GetConsoleMode(handle, &saved)) {
        input.error = PasswordError::NotATerminal;
        return input;
    }
    WriteText(HandleOf(ConsoleStream::Error), prompt);
    EchoOff echoOff(handle, saved);
    if (!echoOff.Active()) {
        input.error = PasswordError::ReadFailed;
        return input;
    }
    std::u16string line;
    for (;;) {
        wchar_t c = 0;
        DWORD count = 0;
        if (!ReadConsoleW(handle, &c, 1, &count, nullptr)) {
            // ReadConsoleW can also fail with this code when Ctrl+C cuts it short, so it counts as
            // an interrupt and not as a read error.
            input.error = GetLastError() == ERROR_OPERATION_ABORTED ? PasswordError::Interrupted : PasswordError::ReadFailed;
            break;
        }
        if (count == 0) {
            // Ctrl+C with processed input ends the read with nothing
            input.error = PasswordError::Interrupted;
            break;
        }
        if (c == L'\n') {
            break;
        }
        if (line.size() == kMaxPasswordBytes) {
            input.error = PasswordError::TooLong;
            // Reading goes on to the end of the line, so the rest does not reach the next read;
            // the error stays set.
            continue;
        }
        line += static_cast<char16_t>(c);
    }
    // With echo off the user's Enter does not show, so the line break is written here, whichever
    // way the loop ended.
    WriteText(HandleOf(ConsoleStream::Error), u"\r\n");
    // Enter arrives as "\r\n": the loop stopped at "\n", and "\r" is still the last unit stored.
    if (!line.empty() && line.back() == u'\r') {
        line.pop_back();
    }
    if (input.error == PasswordError::None) {
        input.password = line;
    }
    std::fill(line.begin(), line.end(), u'\0');
    return input;
}

}  // namespace platform
