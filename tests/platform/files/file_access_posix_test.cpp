// What only POSIX systems have: FIFOs in a file's place, pipes with a line to wait for, folders that refuse
// this user.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/files/file_access.h"
#include "platform/files/first_line.h"
#include "platform/files/readable_file.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged_child.h"

namespace {

using namespace std::chrono_literals;
using Outcome = platform::FirstLine::Outcome;
using platform_tests::TempFolder;

constexpr auto kBound = 60s;  // far beyond any wait these tests expect to end

std::string MakeFifo(const TempFolder& folder, const std::string& name)
{
    const std::string path = folder.File(name);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

TEST(FileAccessPosix, AFifoIsLookedAtNeverWaitedOn)
{
    TempFolder folder;
    // A plain open of a FIFO for reading blocks until a writer opens it, and none does here, so
    // code that waited would hang this test.
    const std::string fifo = MakeFifo(folder, "fifo");
    EXPECT_EQ(platform::KindOfPath(fifo), platform::PathKind::Other);
    platform::ReadableFile file;
    // returns at once although no writer will ever come
    EXPECT_EQ(file.Open(fifo), platform::FileError::NotARegularFile);
    EXPECT_EQ(platform::ReadFileStart(fifo, 100).error, platform::FileError::NotARegularFile);
}

TEST(FileAccessPosix, AFolderThatRefusesThisUser)
{
    // Root passes the permission checks whatever the mode says, so the folder would refuse
    // nothing.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write anywhere";
    }
    TempFolder folder;
    const std::string locked = folder.File("locked");
    // 0500 lets the owner list and enter the folder but not create anything in it: reading is
    // allowed, while writing and a new file are denied.
    ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
    EXPECT_EQ(platform::FolderTakesNewFile(locked), platform::Access::Denied);
    EXPECT_EQ(platform::MayWrite(locked), platform::Access::Denied);
    EXPECT_EQ(platform::MayRead(locked), platform::Access::Allowed);
    ::chmod(locked.c_str(), 0700);
}

TEST(FileAccessPosix, AFileOfAnotherUserIsReadableButNotWritable)
{
    // as Program Files is to a standard user: no read-only mark, only the right is missing
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs a file of another user: as root, the checks run as nobody";
    }
    TempFolder folder;
    folder.Write("Larkspan.ini", "LANG:de\r\n");
    const std::string file = folder.File("Larkspan.ini");
    // Modes are set outright, so they do not depend on the umask: 0644 lets others read the file
    // but not write it, and 0755 lets them enter the folder but not add to it. Without the right
    // to enter, the child could not reach the file at all.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    // The checks report through the result number, which also names the one that failed: 1 for
    // reading, 2 for writing, 3 for a new file in the folder.
    const int result = platform_tests::RunUnprivileged([&] {
        if (platform::MayRead(file) != platform::Access::Allowed) {
            return 1;
        }
        if (platform::MayWrite(file) != platform::Access::Denied) {
            return 2;
        }
        return platform::FolderTakesNewFile(folder.Path().string()) == platform::Access::Denied ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
}

TEST(FirstLinePosix, APipeIsReadUpToItsFirstLineEnd)
{
    TempFolder folder;
    const std::string fifo = MakeFifo(folder, "pass");
    std::thread writer([&] {
        // the reader opens first (it does not block); the writer's open waits for it
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Both lines arrive in one write, so the reader has to cut at the first line end itself;
        // neither that "\n" nor the second line may show up in the result.
        const std::string text = "geheim\nnot ours\n";
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    });
    const platform::FirstLine first = platform::ReadFirstLine(fifo, 4096, kBound, 50ms, [] { return false; });
    writer.join();
    EXPECT_EQ(first.outcome, Outcome::Line);
    EXPECT_EQ(first.line, "geheim");
}

TEST(FirstLinePosix, ASilentPipeEndsAtItsTimeOutOrWhenStopped)
{
    TempFolder folder;
    const std::string fifo = MakeFifo(folder, "silent");
    const auto started = std::chrono::steady_clock::now();
    // No writer ever opens this FIFO, so the outcome can only come from the 300 ms limit.
    EXPECT_EQ(platform::ReadFirstLine(fifo, 4096, 300ms, 50ms, [] { return false; }).outcome,
              Outcome::SilentPipe);
    EXPECT_LT(std::chrono::steady_clock::now() - started, kBound);

    std::atomic<int> asked{0};
    // With the limit at 60 s it is the callback that ends the wait: it answers false twice and
    // true the third time.
    const platform::FirstLine stopped =
        platform::ReadFirstLine(fifo, 4096, kBound, 20ms, [&] { return ++asked >= 3; });
    EXPECT_EQ(stopped.outcome, Outcome::Interrupted);
    // Exactly 3 shows that the first true was enough and the callback was not asked again.
    EXPECT_EQ(asked.load(), 3);
}

}  // namespace
