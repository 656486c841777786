// What only Windows has: a named pipe as the password's source, read up to its first line without waiting on
// its writer beyond the bound; whether a file may be written, decided by trying, not by its attributes.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/file_access.h"
#include "platform/files/first_line.h"
#include "platform/text/windows_text.h"
#include "tests/platform/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using Outcome = platform::FirstLine::Outcome;
using platform::Access;
using platform::win32::Wide;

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

/// The file's bytes and its last write, to show that a check changed neither.
struct FileState {
    std::string bytes;
    FILETIME written{};
};

FileState StateOf(const std::string& path)
{
    FileState state;
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return state;
    }
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        state.bytes.append(buffer, got);
    }
    GetFileTime(file, nullptr, nullptr, &state.written);
    CloseHandle(file);
    return state;
}

TEST(FileAccessWin32, WritingIsDecidedByTryingNotByAttributes)
{
    platform_tests::TempFolder folder;
    folder.Write("Larkspan.ini", "LANG:de\r\n");
    const std::string file = folder.File("Larkspan.ini");
    const FileState before = StateOf(file);

    EXPECT_EQ(platform::MayWrite(file), Access::Allowed);

    // the read-only mark refuses the write, as a write would meet it
    ASSERT_TRUE(SetFileAttributesW(Wide(file).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(platform::MayWrite(file), Access::Denied);
    EXPECT_EQ(platform::MayRead(file), Access::Allowed);
    ASSERT_TRUE(SetFileAttributesW(Wide(file).c_str(), FILE_ATTRIBUTE_NORMAL));

    // no attribute says so, but the file is held by a program that lets nobody else write it: only trying
    // tells
    const HANDLE held = CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileAttributesW(Wide(file).c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(platform::MayWrite(file), Access::Denied);
    CloseHandle(held);
    EXPECT_EQ(platform::MayWrite(file), Access::Allowed);

    // the checks changed nothing in the file, and left nothing beside it
    const FileState after = StateOf(file);
    EXPECT_EQ(after.bytes, before.bytes);
    EXPECT_EQ(CompareFileTime(&after.written, &before.written), 0);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Larkspan.ini"});
}

TEST(FileAccessWin32, AFoldersReadOnlyMarkMeansNothing)
{
    platform_tests::TempFolder folder;
    const std::string marked = folder.File("marked");
    ASSERT_TRUE(CreateDirectoryW(Wide(marked).c_str(), nullptr));
    ASSERT_TRUE(SetFileAttributesW(Wide(marked).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(platform::FolderTakesNewFile(marked), Access::Allowed);
    EXPECT_EQ(platform::MayWrite(marked), Access::Allowed);
    SetFileAttributesW(Wide(marked).c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
