#include "larkspan/cli/password_source.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "larkspan/cli/stop_signal.h"
#include "larkspan/engine/larkspan_settings.h"
#include "platform/console/console.h"
#include "platform/files/first_line.h"
#include "platform/process/secret_memory.h"
#include "platform/text/text.h"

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
    using Outcome = platform::FirstLine::Outcome;
    platform::FirstLine first = platform::ReadFirstLine(path, kMaxLineBytes, kPipeLineTimeout, kPipePollStep,
                                                        [] { return stopSignalled(); });
    switch (first.outcome) {
        case Outcome::Line:
            break;
        case Outcome::SilentPipe:
            return {std::nullopt, true, false};
        case Outcome::Interrupted:
            return {std::nullopt, false, true};
        case Outcome::Unreadable:
            return {};
    }
    if (!first.line.empty() && first.line.back() == '\r') {
        first.line.pop_back();
    }
    FirstLine found{std::string(first.line), false, false};
    platform::WipeText(first.line);
    return found;
}

}  // namespace

PasswordOutcome obtainPassword(const std::optional<std::string>& passwordFile, Language language)
{
    PasswordOutcome outcome;
    std::u16string password;
    if (passwordFile) {
        FirstLine first = firstLineOf(*passwordFile);
        if (first.interrupted) {
            outcome.interrupted = true;
            return outcome;
        }
        if (!first.line) {
            const std::u16string path = platform::Utf8ToUtf16(*passwordFile);
            outcome.problem =
                first.silentPipe
                    ? platform::FormatText(
                          text::kPasswordPipeSilent.In(language),
                          {path, platform::NumberText(static_cast<long long>(kPipeLineTimeout.count()))})
                    : platform::FormatText(text::kPasswordFileUnreadable.In(language), {path});
            return outcome;
        }
        password = platform::Utf8ToUtf16(*first.line);
        platform::WipeText(*first.line);
    } else if (const char* fromEnvironment = std::getenv("LARKSPAN_PASSWORD")) {
        password = platform::Utf8ToUtf16(fromEnvironment);
    } else if (platform::IsTerminal(platform::ConsoleStream::Input)) {
        platform::PasswordInput typed =
            platform::ReadPasswordWithoutEcho(std::u16string(text::kPasswordPrompt.In(language)));
        switch (typed.error) {
            case platform::PasswordError::None:
                password = typed.password;
                platform::WipeText(typed.password);
                break;
            case platform::PasswordError::Interrupted:
                std::fputc('\n', stderr);  // the prompt's line stays unfinished otherwise
                outcome.interrupted = true;
                return outcome;
            case platform::PasswordError::TooLong:
                outcome.problem = platform::FormatText(
                    text::kPasswordTooLong.In(language),
                    {platform::NumberText(static_cast<unsigned long long>(kPasswordLimit))});
                return outcome;
            case platform::PasswordError::NotATerminal:
            case platform::PasswordError::EndOfInput:
            case platform::PasswordError::ReadFailed:
                outcome.problem = std::u16string(text::kNoPassword.In(language));
                return outcome;
        }
    } else {
        outcome.problem = std::u16string(text::kNoPassword.In(language));
        return outcome;
    }
    // the caller wipes the password it gets; every other copy goes on the way out
    const platform::WipedOnExit wipePassword(password);
    if (password.size() > kPasswordLimit) {
        outcome.problem =
            platform::FormatText(text::kPasswordTooLong.In(language),
                                 {platform::NumberText(static_cast<unsigned long long>(kPasswordLimit))});
        return outcome;
    }
    // the device compares the bytes of its code page: a character without one could never match there
    platform::Windows1252Result onWire = platform::Utf16ToWindows1252(password);
    platform::WipeText(onWire.bytes);
    if (!onWire.Ok()) {
        outcome.problem = platform::FormatText(
            text::kPasswordNotInCodePage.In(language),
            {platform::NumberText(static_cast<unsigned long long>(*onWire.unmappableAt + 1))});
        return outcome;
    }
    outcome.password = password;
    return outcome;
}

}  // namespace larkspan::cli
