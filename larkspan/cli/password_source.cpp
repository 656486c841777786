#include "larkspan/cli/password_source.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "larkspan/cli/stop_signal.h"
#include "larkspan/engine/larkspan_settings.h"
#include "platform/console.h"
#include "platform/posix_io.h"
#include "platform/text.h"

namespace larkspan::cli {

namespace {

/// More than any password line; a longer first line is read only this far and then refused as too long.
constexpr size_t kMaxLineBytes = 4096;

/// How long a pipe (`<(pass show x)`) may take to bring its first line: a password store may first ask for
/// its own passphrase.
constexpr auto kPipeLineTimeout = std::chrono::seconds(120);
/// Steps of that wait, so that Ctrl+C ends it.
constexpr auto kPipePollStep = std::chrono::milliseconds(200);

struct FirstLine {
    std::optional<std::string> line;
    bool silentPipe = false;   ///< a pipe that brought no line end within kPipeLineTimeout
    bool interrupted = false;  ///< Ctrl+C while waiting for a pipe
};

/// The first line of a regular file, or of a pipe (read only up to its first line end or its end).
FirstLine firstLineOf(const std::string& path)
{
    // not blocking in open: a named pipe without a writer would hold it without a bound
    platform::posix::UniqueFd file(platform::posix::RetryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
    struct stat info {};
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0 ||
        !(S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode))) {
        return {};
    }
    const bool pipe = S_ISFIFO(info.st_mode);
    const auto deadline = std::chrono::steady_clock::now() + kPipeLineTimeout;
    std::string line(kMaxLineBytes, '\0');
    size_t got = 0;
    while (got < line.size()) {
        const ssize_t n = platform::posix::RetryOnInterrupt(
            [&] { return ::read(file.Get(), line.data() + got, line.size() - got); });
        if (n > 0) {
            got += static_cast<size_t>(n);
            if (pipe && std::memchr(line.data(), '\n', got) != nullptr) {
                break;  // the rest of a pipe is no business of ours
            }
            continue;
        }
        if (n == 0 && (!pipe || got > 0)) {
            break;  // the end of the file, or of the pipe after its bytes
        }
        // A named pipe that no one has opened for writing yet reads as empty: wait for its writer too.
        if (n < 0 && (!pipe || (errno != EAGAIN && errno != EWOULDBLOCK))) {
            return {};
        }
        if (stopSignalled()) {
            return {std::nullopt, false, true};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return {std::nullopt, true, false};
        }
        const auto step = std::min(deadline, std::chrono::steady_clock::now() + kPipePollStep);
        const int revents = platform::posix::PollUntil(file.Get(), POLLIN, step);
        if (revents < 0 && errno != EINTR) {
            return {};
        }
        if (revents > 0 && (revents & POLLHUP) != 0 && (revents & POLLIN) == 0) {
            break;  // its writer closed it without a byte
        }
    }
    line.resize(got);
    if (const size_t end = line.find('\n'); end != std::string::npos) {
        line.resize(end);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return {line, false, false};
}

}  // namespace

PasswordOutcome obtainPassword(const std::optional<std::string>& passwordFile, Language language)
{
    PasswordOutcome outcome;
    std::u16string password;
    if (passwordFile) {
        const FirstLine first = firstLineOf(*passwordFile);
        if (first.interrupted) {
            outcome.interrupted = true;
            return outcome;
        }
        if (!first.line) {
            const std::u16string path = platform::Utf8ToUtf16(*passwordFile);
            outcome.problem =
                first.silentPipe
                    ? cliText(language, CliText::PasswordPipeSilent,
                              {path, platform::NumberText(static_cast<long long>(kPipeLineTimeout.count()))})
                    : cliText(language, CliText::PasswordFileUnreadable, {path});
            return outcome;
        }
        password = platform::Utf8ToUtf16(*first.line);
    } else if (const char* fromEnvironment = std::getenv("LARKSPAN_PASSWORD")) {
        password = platform::Utf8ToUtf16(fromEnvironment);
    } else if (platform::IsTerminal(platform::ConsoleStream::Input)) {
        platform::PasswordInput typed =
            platform::ReadPasswordWithoutEcho(cliText(language, CliText::PasswordPrompt));
        switch (typed.error) {
            case platform::PasswordError::None:
                password = std::move(typed.password);
                break;
            case platform::PasswordError::Interrupted:
                std::fputc('\n', stderr);  // the prompt's line stays unfinished otherwise
                outcome.interrupted = true;
                return outcome;
            case platform::PasswordError::TooLong:
                outcome.problem =
                    cliText(language, CliText::PasswordTooLong,
                            {platform::NumberText(static_cast<unsigned long long>(kPasswordLimit))});
                return outcome;
            case platform::PasswordError::NotATerminal:
            case platform::PasswordError::EndOfInput:
            case platform::PasswordError::ReadFailed:
                outcome.problem = cliText(language, CliText::NoPassword);
                return outcome;
        }
    } else {
        outcome.problem = cliText(language, CliText::NoPassword);
        return outcome;
    }
    if (password.size() > kPasswordLimit) {
        outcome.problem = cliText(language, CliText::PasswordTooLong,
                                  {platform::NumberText(static_cast<unsigned long long>(kPasswordLimit))});
        return outcome;
    }
    outcome.password = std::move(password);
    return outcome;
}

}  // namespace larkspan::cli
