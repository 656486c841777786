// What only Windows has: a named pipe as the password's source, read up to its first line without waiting on
// its writer beyond the bound.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/first_line.h"

namespace {

using namespace std::chrono_literals;
using Outcome = platform::FirstLine::Outcome;

constexpr auto kBound = 60s;  // far beyond any wait these tests expect to end

/// The server end of a named pipe while it lives.
class PipeServer {
public:
    PipeServer()
    {
        static std::atomic<unsigned> counter{0};
        m_name = "\\\\.\\pipe\\qv-first-line-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(counter++);
        m_handle = CreateNamedPipeA(m_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                    0, nullptr);
    }
    ~PipeServer()
    {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    bool Ok() const { return m_handle != INVALID_HANDLE_VALUE; }
    const std::string& Name() const { return m_name; }
    /// Waits for the reader, then writes `text`.
    bool ConnectAndWrite(const std::string& text)
    {
        if (!ConnectNamedPipe(m_handle, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
            return false;
        }
        DWORD written = 0;
        return WriteFile(m_handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
               written == text.size();
    }

private:
    std::string m_name;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

TEST(FirstLineWin32, ANamedPipeIsReadUpToItsFirstLineEnd)
{
    PipeServer server;
    ASSERT_TRUE(server.Ok());
    std::atomic<bool> wrote{false};
    std::thread writer([&] { wrote = server.ConnectAndWrite("geheim\r\nnot ours\r\n"); });
    const platform::FirstLine first =
        platform::ReadFirstLine(server.Name(), 4096, kBound, 20ms, [] { return false; });
    writer.join();
    EXPECT_TRUE(wrote.load());
    EXPECT_EQ(first.outcome, Outcome::Line);
    EXPECT_EQ(first.line, "geheim\r");
}

TEST(FirstLineWin32, ASilentPipeEndsAtItsTimeOutOrWhenStopped)
{
    for (const bool stop : {false, true}) {
        PipeServer server;
        ASSERT_TRUE(server.Ok());
        std::atomic<int> asked{0};
        const platform::FirstLine first = platform::ReadFirstLine(
            server.Name(), 4096, stop ? kBound : 300ms, 20ms, [&] { return stop && ++asked >= 3; });
        EXPECT_EQ(first.outcome, stop ? Outcome::Interrupted : Outcome::SilentPipe) << stop;
    }
}

}  // namespace
