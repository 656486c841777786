#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class ConsoleStream { Input, Output, Error };

/// Whether the stream is an interactive terminal (a console window on Windows), not a file or a pipe.
bool IsTerminal(ConsoleStream stream);

/// The terminal's width in columns; nothing when the stream is no terminal or does not tell.
std::optional<int> TerminalWidth(ConsoleStream stream);

/// The terminal's height in rows (of its window on Windows); nothing when the stream is no terminal or does
/// not tell.
std::optional<int> TerminalRows(ConsoleStream stream);

/// Writes `text` to standard output or standard error in the form its reader shows: on Windows a console
/// window gets UTF-16, a file or pipe UTF-8; elsewhere UTF-8 when the locale's character set is UTF-8, else
/// the ASCII spelling (AsciiSpelling), so a German text never turns into garbage on a plain terminal.
void WriteConsoleText(ConsoleStream stream, std::u16string_view text);

/// Whether the locale named by the variables (LC_ALL before LC_CTYPE before LANG, the first one set and not
/// empty counts) uses UTF-8; nothing set is the "C" locale, which does not.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

/// `text` in ASCII: umlauts and "ß" spelled out as German writes them without ("ae", "Oe", "ss"), every
/// other character outside ASCII as "?".
std::string AsciiSpelling(std::u16string_view text);

enum class PasswordError {
    None,
    NotATerminal,  ///< standard input is no terminal: there is no one to ask
    EndOfInput,    ///< the input ended before a line was complete
    Interrupted,   ///< a signal (Ctrl+C) arrived while waiting
    TooLong,       ///< longer than kMaxPasswordBytes (UTF-8 bytes; UTF-16 units in a Windows console)
    ReadFailed,
};

const char* ToString(PasswordError error);

constexpr std::size_t kMaxPasswordBytes = 4096;

struct PasswordInput {
    PasswordError error = PasswordError::None;
    std::u16string password;  ///< the line without its end, when `error` is None
};

/// Writes `prompt` to standard error and reads one line from the terminal on standard input with echo off;
/// the terminal's previous mode is back on every way out.
PasswordInput ReadPasswordWithoutEcho(std::u16string_view prompt);

}  // namespace platform
