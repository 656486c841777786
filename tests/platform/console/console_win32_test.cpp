// The console on Windows as a test sees it: standard input is no console window, so the prompt refuses
// instead of waiting; interrupts are counted and waited for.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/console/console.h"
#include "platform/console/interrupt_source.h"

namespace {

using namespace std::chrono_literals;

/// Standard input from a pipe while it lives.
class PipeAsStandardInput {
public:
    PipeAsStandardInput()
    {
        m_saved = GetStdHandle(STD_INPUT_HANDLE);
        // If CreatePipe fails, the second call is skipped and standard input stays as it was.
        m_ok = CreatePipe(&m_read, &m_write, nullptr, 0) && SetStdHandle(STD_INPUT_HANDLE, m_read);
    }
    ~PipeAsStandardInput()
    {
        // Standard input gets its old handle back before the pipe is closed, so it does not name a
        // closed handle in between.
        SetStdHandle(STD_INPUT_HANDLE, m_saved);
        CloseHandle(m_read);
        CloseHandle(m_write);
    }
    // A copy would close both pipe handles a second time.
    PipeAsStandardInput(const PipeAsStandardInput&) = delete;
    PipeAsStandardInput& operator=(const PipeAsStandardInput&) = delete;
    bool Ok() const { return m_ok; }

private:
    HANDLE m_saved = nullptr;
    HANDLE m_read = nullptr;
    // Stays open and unwritten while the object lives, so a read from the pipe would wait and not
    // meet an end of input.
    HANDLE m_write = nullptr;
    bool m_ok = false;
};

TEST(ConsoleWin32, APipeIsNoTerminalAndGetsNoPrompt)
{
    PipeAsStandardInput pipe;
    ASSERT_TRUE(pipe.Ok());
    EXPECT_FALSE(platform::IsTerminal(platform::ConsoleStream::Input));
    EXPECT_EQ(platform::TerminalWidth(platform::ConsoleStream::Input), std::nullopt);
    EXPECT_EQ(platform::TerminalRows(platform::ConsoleStream::Input), std::nullopt);
    // Since the pipe stays silent, a prompt that read from it would hang the test; the error shows
    // that it returned without waiting for input.
    EXPECT_EQ(platform::ReadPasswordWithoutEcho(u"Password: ").error, platform::PasswordError::NotATerminal);
}

TEST(InterruptWin32, FirstAndSecondAreToldApartAndWoken)
{
    ASSERT_TRUE(platform::InstallInterruptHandlers(platform::SecondInterrupt::Count));
    // The count is shared by the whole process, so the test starts and ends with a reset.
    platform::ResetInterrupts();
    EXPECT_EQ(platform::CurrentInterruptState(), platform::InterruptState::None);
    EXPECT_FALSE(platform::WaitForInterrupt(0, 0ms));
    const std::vector<platform::InterruptState> states = {platform::InterruptState::StopRequested,
                                                          platform::InterruptState::StopNow};
    unsigned seen = 0;
    for (const auto state : states) {
        // The waiter compares with the count seen before, so an interrupt counted before this
        // thread gets going still ends its wait.
        auto waiter = std::async(std::launch::async, [seen] { return platform::WaitForInterrupt(seen, 10s); });
        // what the console's control handler does on Ctrl+C
        platform::CountInterrupt();
        // Longer than the waiter's own 10 s, so an interrupt that wakes nobody shows as false from
        // get().
        ASSERT_EQ(waiter.wait_for(20s), std::future_status::ready);
        EXPECT_TRUE(waiter.get());
        ++seen;
        EXPECT_EQ(platform::CurrentInterruptState(), state);
    }
    platform::ResetInterrupts();
}

}  // namespace
