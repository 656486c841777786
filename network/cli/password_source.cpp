/*
 * Obtains the device password from a given file, the LARKSPAN_PASSWORD variable or a prompt on the
 * terminal. obtainPassword takes the first source present, in that order, and does not fall back
 * to the next when it fails. The file and terminal readers return one line without its line end;
 * the bytes are then decoded as UTF-8 and checked against the length limit. The outcome carries
 * the password, a problem text or the interrupted mark.
 */
#include "network/cli/password_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "network/cli/stop_signal.h"
#include "network/larkspan_settings.h"
#include "platform/posix_io.h"

namespace larkspan::cli {

namespace {

/// More than any password line; a longer first line is read only this far and then refused as too long.
constexpr size_t kMaxLineBytes = 4096;

std::optional<std::string> firstLineOfFile(const std::string& path)
{
    // O_NONBLOCK keeps the open of a FIFO without a writer from hanging; the S_ISREG test then
    // refuses it. Asking the descriptor and not the path makes sure that the file checked is the
    // file read.
    platform::posix::UniqueFd file(platform::posix::RetryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
    struct stat info {};
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    std::string line(kMaxLineBytes, '\0');
    size_t got = 0;
    // read may return less than asked for, so it is repeated until end of file or a full buffer.
    // An empty file gives an empty line, not a failure.
    while (got < line.size()) {
        const ssize_t n = platform::posix::RetryOnInterrupt(
            [&] { return ::read(file.Get(), line.data() + got, line.size() - got); });
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    line.resize(got);
    if (const size_t end = line.find('\n'); end != std::string::npos) {
        line.resize(end);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

/// Reads one line from the terminal on standard input with its echo off; nothing after Ctrl+C.
std::optional<std::string> promptWithoutEcho(const QString& prompt)
{
    termios saved{};
    const bool haveTerminal = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // ECHONL still shows the Return, so the cursor leaves the prompt line. TCSAFLUSH also
        // drops what was typed before the echo went off.
        quiet.c_lflag |= ECHONL | ICANON;  // a whole line, ended by Return
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    // the prompt only once the echo is off: what is typed after it never shows
    const QByteArray promptBytes = prompt.toUtf8();
    std::fwrite(promptBytes.constData(), 1, static_cast<size_t>(promptBytes.size()), stderr);
    std::fflush(stderr);
    std::string line;
    bool interrupted = false;
    for (;;) {
        char c = 0;
        // Not wrapped in RetryOnInterrupt: EINTR has to surface here so that stopSignalled can be
        // asked.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (stopSignalled()) {
                interrupted = true;
                break;
            }
            continue;
        }
        if (n <= 0 || c == '\n') {
            break;
        }
        if (line.size() < kMaxLineBytes) {
            line.push_back(c);
        }
    }
    // Each way out of the loop leads here; returning earlier would leave the terminal without echo
    // after the program ends.
    if (haveTerminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    if (interrupted) {
        // Return was not pressed, so ECHONL printed no line break.
        std::fputc('\n', stderr);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

}  // namespace

PasswordOutcome obtainPassword(const std::optional<std::string>& passwordFile, Language language)
{
    PasswordOutcome outcome;
    std::optional<std::string> bytes;
    if (passwordFile) {
        bytes = firstLineOfFile(*passwordFile);
        if (!bytes) {
            outcome.problem = fillText(cliText(language, CliText::PasswordFileUnreadable),
                                       {QString::fromStdString(*passwordFile)});
            return outcome;
        }
    } else if (const char* fromEnvironment = std::getenv("LARKSPAN_PASSWORD")) {
        // A variable set to nothing counts as given: the password is then empty and no prompt
        // appears.
        bytes = std::string(fromEnvironment);
    } else if (::isatty(STDIN_FILENO) == 1) {
        bytes = promptWithoutEcho(cliText(language, CliText::PasswordPrompt));
        if (!bytes) {
            outcome.interrupted = true;
            return outcome;
        }
    } else {
        outcome.problem = cliText(language, CliText::NoPassword);
        return outcome;
    }
    const QString password = QString::fromUtf8(*bytes);
    // size() counts UTF-16 units, so an umlaut of two UTF-8 bytes counts once.
    if (static_cast<size_t>(password.size()) > kPasswordLimit) {
        outcome.problem = fillText(cliText(language, CliText::PasswordTooLong),
                                   {QString::number(static_cast<qulonglong>(kPasswordLimit))});
        return outcome;
    }
    outcome.password = password;
    return outcome;
}

}  // namespace larkspan::cli
