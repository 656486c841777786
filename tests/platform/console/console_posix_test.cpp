// The console on a pseudo-terminal: the password prompt reads without echo and puts the terminal back;
// the width is the terminal's; Ctrl+C and SIGTERM are counted.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <string>
#include <thread>

#include "platform/console/console.h"
#include "platform/console/interrupt_source.h"
#include "platform/text/text.h"

namespace {

using namespace std::chrono_literals;
using platform::ConsoleStream;
using platform::PasswordError;

/// A pseudo-terminal standing in as standard input and standard error while it lives.
class TerminalAsStandardStreams {
public:
    // The pair from openpty is used from both ends: the test holds the master as the user's
    // keyboard and screen, while the slave takes the place of descriptors 0 and 2. Standard output
    // is not replaced, so what the test runner prints there stays out of the terminal.
    TerminalAsStandardStreams()
    {
        // TerminalAndWidth expects exactly these 93 columns and 30 rows back; a common default
        // such as 80 by 24 would not show that the terminal itself was asked.
        winsize size{};
        size.ws_col = 93;
        size.ws_row = 30;
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, &size) != 0) {
            return;
        }
        // dup2 closes the descriptor it replaces, so these duplicates are what keeps the original
        // streams open for the destructor to put back.
        m_savedIn = ::dup(STDIN_FILENO);
        m_savedErr = ::dup(STDERR_FILENO);
        ::dup2(m_slave, STDIN_FILENO);
        ::dup2(m_slave, STDERR_FILENO);
        m_ok = true;
    }
    ~TerminalAsStandardStreams()
    {
        // If openpty failed, nothing was replaced and the saved descriptors are still -1.
        // Otherwise the original streams come back first, and only then are the duplicates and
        // both ends of the terminal closed.
        if (m_ok) {
            ::dup2(m_savedIn, STDIN_FILENO);
            ::dup2(m_savedErr, STDERR_FILENO);
            ::close(m_savedIn);
            ::close(m_savedErr);
            ::close(m_slave);
            ::close(m_master);
        }
    }
    // A copy would put the streams back and close the same descriptors a second time.
    TerminalAsStandardStreams(const TerminalAsStandardStreams&) = delete;
    TerminalAsStandardStreams& operator=(const TerminalAsStandardStreams&) = delete;

    bool Ok() const { return m_ok; }
    int Slave() const { return m_slave; }

    /// Whatever the terminal shows from the program's side until `expected` appeared or 10 s passed.
    std::string ReadUntil(const std::string& expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The search runs over all text gathered so far, not over the latest chunk, so a prompt
        // that arrives split over two reads is still found, and one that was read earlier ends the
        // loop without another read.
        while (m_seen.find(expected) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{m_master, POLLIN, 0};
            // Waiting in slices of 100 ms brings the loop back to its deadline even when the
            // terminal stays silent; read is called only once poll has reported something, so it
            // does not block.
            if (::poll(&fd, 1, 100) == 1) {
                char buffer[256];
                const ssize_t count = ::read(m_master, buffer, sizeof buffer);
                if (count > 0) {
                    m_seen.append(buffer, static_cast<std::size_t>(count));
                }
            }
        }
        // Running out of time is not reported here: the caller gets whatever was shown and has to
        // check it.
        return m_seen;
    }
    /// Everything shown so far, after the terminal had time to echo: drains what is there.
    std::string Drain()
    {
        pollfd fd{m_master, POLLIN, 0};
        // Each chunk starts a new wait of 200 ms; the first silence of that length counts as the
        // end of the output.
        while (::poll(&fd, 1, 200) == 1) {
            char buffer[256];
            const ssize_t count = ::read(m_master, buffer, sizeof buffer);
            // After an end or an error poll may report the descriptor ready again and again, so
            // the loop has to be left here.
            if (count <= 0) {
                break;
            }
            m_seen.append(buffer, static_cast<std::size_t>(count));
        }
        return m_seen;
    }
    // Bytes written to the master pass through the terminal's input handling like key presses, so
    // \x04 acts as Ctrl+D in line mode. ASSERT_EQ leaves only this function, which must return
    // void for it; the calling test goes on.
    void Type(const std::string& keys) { ASSERT_EQ(::write(m_master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
    bool EchoOn() const
    {
        // The mode belongs to the terminal and not to a descriptor, so asking the slave here shows
        // what the prompt changed through standard input.
        termios mode{};
        return ::tcgetattr(m_slave, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
    }
    /// Waits until echo is off (the prompt is ready to read), up to 10 s.
    bool WaitForEchoOff() const
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (EchoOn()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // A change of the terminal's mode sends no notice, so it is polled, giving up the
            // processor between two looks.
            std::this_thread::yield();
        }
        return true;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    int m_savedIn = -1;
    int m_savedErr = -1;
    bool m_ok = false;
    // Shared by ReadUntil and Drain and never cleared: Drain therefore returns the prompt too,
    // although ReadUntil has already taken it from the terminal.
    std::string m_seen;
};

TEST(ConsolePosix, PasswordIsReadWithoutEchoAndTheModeComesBack)
{
    struct Case {
        const char* what;
        std::string typed;
        PasswordError error;
        std::u16string password;
    };
    // In line mode the first \x04 hands over "abc" without a line end, and the second, with
    // nothing pending, makes the read return 0: the input ended before the line did, and "abc" is
    // not given out as a password. An empty line, by contrast, is a valid empty password. The two
    // bytes C3 A4 come back as the single unit U+00E4.
    const std::vector<Case> cases = {
        {"plain", "s3cret\n", PasswordError::None, u"s3cret"},
        {"umlauts in UTF-8", "p\xC3\xA4ss\n", PasswordError::None, u"p\u00E4ss"},
        {"empty line", "\n", PasswordError::None, u""},
        {"end of input", "abc\x04\x04", PasswordError::EndOfInput, u""},
    };
    for (const auto& c : cases) {
        // A new terminal for each case, so that neither unread keys nor shown text carry over from
        // the case before.
        TerminalAsStandardStreams terminal;
        ASSERT_TRUE(terminal.Ok());
        ASSERT_TRUE(terminal.EchoOn());
        // The prompt blocks until a line is typed, so it runs on its own thread while this one
        // plays the user.
        auto reader = std::async(std::launch::async, [] { return platform::ReadPasswordWithoutEcho(u"Password: "); });
        terminal.ReadUntil("Password: ");
        // The prompt's text alone does not prove that echo is already off; keys typed too early
        // would be shown and fail the last check of this case.
        ASSERT_TRUE(terminal.WaitForEchoOff()) << c.what;
        terminal.Type(c.typed);
        ASSERT_EQ(reader.wait_for(10s), std::future_status::ready) << c.what;
        const platform::PasswordInput input = reader.get();
        EXPECT_EQ(input.error, c.error) << c.what;
        EXPECT_EQ(input.password, c.password) << c.what;
        EXPECT_TRUE(terminal.EchoOn()) << c.what;
        // after the prompt the terminal shows at most the line's end, never what was typed
        const std::string shown = terminal.Drain();
        // 10 is the length of "Password: ", so the rest starts right behind the prompt.
        const std::string afterPrompt = shown.substr(shown.find("Password: ") + 10);
        EXPECT_EQ(afterPrompt.find_first_not_of("\r\n"), std::string::npos) << c.what << ": " << afterPrompt;
    }
}

TEST(ConsolePosix, TerminalAndWidth)
{
    TerminalAsStandardStreams terminal;
    ASSERT_TRUE(terminal.Ok());
    // Only input and error are asked about, as these are the two streams the helper replaces.
    EXPECT_TRUE(platform::IsTerminal(ConsoleStream::Input));
    EXPECT_TRUE(platform::IsTerminal(ConsoleStream::Error));
    EXPECT_EQ(platform::TerminalWidth(ConsoleStream::Error), 93);
    EXPECT_EQ(platform::TerminalRows(ConsoleStream::Error), 30);
}

TEST(ConsolePosix, NoTerminalNoPrompt)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(fds[0], STDIN_FILENO);
    EXPECT_FALSE(platform::IsTerminal(ConsoleStream::Input));
    EXPECT_EQ(platform::TerminalWidth(ConsoleStream::Input), std::nullopt);
    EXPECT_EQ(platform::TerminalRows(ConsoleStream::Input), std::nullopt);
    // The write end is still open and nothing was written, so a prompt that tried to read here
    // would wait forever; it has to refuse by looking at the kind of stream.
    EXPECT_EQ(platform::ReadPasswordWithoutEcho(u"Password: ").error, PasswordError::NotATerminal);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    ::close(fds[0]);
    ::close(fds[1]);
}

/// Whether `signal` is blocked in the calling thread.
bool Blocked(int signal)
{
    // With a null new set pthread_sigmask only reports the current mask; its first argument then
    // has no effect.
    sigset_t current;
    sigemptyset(&current);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &current);
    return sigismember(&current, signal) == 1;
}

TEST(InterruptPosix, KeptFromAThreadAndItsChildrenUntilOneTakesThem)
{
    // in a thread of its own, so that the test's own mask stays as it was
    std::thread([] {
        platform::KeepInterruptsFromThisThread();
        EXPECT_TRUE(Blocked(SIGINT));
        EXPECT_TRUE(Blocked(SIGTERM));
        bool childBlocked = false;
        bool childTook = true;
        // A new thread inherits the mask of the thread that creates it, so this one has to be
        // started after the signals were blocked. The join lets the parent read both results
        // without a race.
        std::thread([&] {
            childBlocked = Blocked(SIGINT) && Blocked(SIGTERM);
            platform::TakeInterruptsOnThisThread();
            childTook = !Blocked(SIGINT) && !Blocked(SIGTERM);
        }).join();
        EXPECT_TRUE(childBlocked);
        EXPECT_TRUE(childTook);
        EXPECT_TRUE(Blocked(SIGINT));  // taking them in the child leaves the parent's mask alone
        platform::TakeInterruptsOnThisThread();
        EXPECT_FALSE(Blocked(SIGINT));
    }).join();
}

TEST(InterruptPosix, FirstAndSecondSignalAreToldApart)
{
    // With Count a second signal is only counted; ExitAtOnce would end the test process at the
    // second step.
    ASSERT_TRUE(platform::InstallInterruptHandlers(platform::SecondInterrupt::Count));
    // The count belongs to the whole process, so signals counted by an earlier test have to be
    // cleared first.
    platform::ResetInterrupts();
    EXPECT_EQ(platform::CurrentInterruptState(), platform::InterruptState::None);
    EXPECT_FALSE(platform::WaitForInterrupt(0, 0ms));

    struct Step {
        int signal;
        platform::InterruptState state;
    };
    // Both signals feed one count: SIGTERM as the second gives StopNow although it is the first of
    // its kind. The third raises the count to 3 while the state stays at StopNow.
    const std::vector<Step> steps = {
        {SIGINT, platform::InterruptState::StopRequested},
        {SIGTERM, platform::InterruptState::StopNow},
        {SIGINT, platform::InterruptState::StopNow},
    };
    unsigned seen = 0;
    for (const auto& step : steps) {
        // another thread waits for it, as a worker would
        auto waiter = std::async(std::launch::async, [seen] { return platform::WaitForInterrupt(seen, 10s); });
        ASSERT_EQ(::kill(::getpid(), step.signal), 0);
        // This bound is longer than the waiter's own 10 s, so a missed signal shows as a false
        // result below and not as a timeout here.
        ASSERT_EQ(waiter.wait_for(20s), std::future_status::ready);
        EXPECT_TRUE(waiter.get());
        ++seen;
        EXPECT_EQ(platform::InterruptCount(), seen);
        EXPECT_EQ(platform::CurrentInterruptState(), step.state);
    }
    platform::ResetInterrupts();
    EXPECT_EQ(platform::CurrentInterruptState(), platform::InterruptState::None);
}

TEST(InterruptPosix, SecondSignalEndsTheProcessWith130WhenAsked)
{
    // In this style the child process starts the test program afresh and runs only this test,
    // which avoids a bare fork in a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, so its handlers and count do not touch this process. Code 3
    // tells that the first signal did not ask for a stop, 4 that the process outlived the second.
    EXPECT_EXIT(
        {
            platform::InstallInterruptHandlers(platform::SecondInterrupt::ExitAtOnce);
            platform::ResetInterrupts();
            ::raise(SIGINT);
            if (platform::CurrentInterruptState() != platform::InterruptState::StopRequested) {
                std::_Exit(3);
            }
            ::raise(SIGTERM);
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(platform::kInterruptedExitCode), "");
}

TEST(InterruptPosix, APromptEndsOnCtrlC)
{
    // The loop below may send SIGINT several times; with ExitAtOnce the second would end the whole
    // test program.
    ASSERT_TRUE(platform::InstallInterruptHandlers(platform::SecondInterrupt::Count));
    platform::ResetInterrupts();
    TerminalAsStandardStreams terminal;
    ASSERT_TRUE(terminal.Ok());
    std::promise<pthread_t> readerThread;
    auto reader = std::async(std::launch::async, [&] {
        readerThread.set_value(::pthread_self());
        return platform::ReadPasswordWithoutEcho(u"Password: ");
    });
    // Blocks until the reader has started and named itself, as pthread_kill needs its thread id.
    const pthread_t thread = readerThread.get_future().get();
    // Once echo is seen off, finding it on at the end proves that the interrupted prompt restored
    // the mode.
    ASSERT_TRUE(terminal.WaitForEchoOff());
    // the signal reaches the thread in the read, as Ctrl+C reaches a program's main thread; until the
    // thread is inside the read a signal only counts, so it is sent again until the prompt has ended
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        ASSERT_EQ(::pthread_kill(thread, SIGINT), 0);
    } while (reader.wait_for(50ms) != std::future_status::ready && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(reader.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(reader.get().error, PasswordError::Interrupted);
    EXPECT_TRUE(terminal.EchoOn());
    // A lower bound only, because the loop may have sent the signal more than once.
    EXPECT_GE(platform::InterruptCount(), 1u);
    platform::ResetInterrupts();
}

}  // namespace
