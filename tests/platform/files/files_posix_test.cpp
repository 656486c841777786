// What only POSIX systems have: FIFOs and devices among the paths, and a full disk as RLIMIT_FSIZE makes it.
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/platform/temp_folder.h"
#include "tests/platform/unprivileged_child.h"

namespace {

using platform::AtomicFileWriter;
using platform::FileError;
using platform_tests::TempFolder;

/// No file of this process may grow beyond `bytes` while it lives: a write past that fails as on a full
/// disk (SIGXFSZ ignored, so the write fails instead of ending the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Active() const { return m_active; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

TEST(FilesPosix, SpecialFilesAreRefusedWithoutOpeningThem)
{
    TempFolder folder;
    // a FIFO without a writer: opening it for reading would wait for ever, so a pass here proves no open
    ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"FIFO", folder.File("fifo")},
        {"character device", "/dev/null"},
        {"folder", folder.File("")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::CheckRegularFile(c.path), FileError::NotARegularFile) << c.what;
        EXPECT_EQ(platform::ReadWholeFile(c.path, 100).error, FileError::NotARegularFile) << c.what;
        AtomicFileWriter writer;
        EXPECT_EQ(writer.Open(c.path), FileError::NotARegularFile) << c.what;
    }
}

TEST(FilesPosix, ASymbolicLinkToAFileIsAFile)
{
    TempFolder folder;
    folder.Write("target", "bytes");
    ASSERT_EQ(::symlink(folder.File("target").c_str(), folder.File("link").c_str()), 0);
    EXPECT_EQ(platform::CheckRegularFile(folder.File("link")), FileError::None);
    EXPECT_EQ(platform::ReadWholeFile(folder.File("link"), 100).bytes, "bytes");
}

TEST(FilesPosix, DiskFullKeepsTheOldFileAndRemovesTheTemporary)
{
    struct Case {
        const char* what;
        std::size_t bytes;  // written in one piece against a 200-byte limit
    };
    const std::vector<Case> cases = {{"just over the limit", 201}, {"far over the limit", 100000}};
    for (const auto& c : cases) {
        TempFolder folder;
        folder.Write("dev.qvconf", "old content");
        FileError written = FileError::None;
        FileError committed = FileError::None;
        {
            AtomicFileWriter writer;
            ASSERT_EQ(writer.Open(folder.File("dev.qvconf")), FileError::None);
            FileSizeLimit limit(200);
            ASSERT_TRUE(limit.Active());
            written = writer.Write(std::string(c.bytes, 'x'));
            // a failed write sticks: a later small one does not hide it
            EXPECT_EQ(writer.Write("y"), written) << c.what;
            committed = writer.Commit();
        }
        EXPECT_EQ(written, FileError::WriteFailed) << c.what;
        EXPECT_EQ(committed, FileError::WriteFailed) << c.what;
        EXPECT_EQ(folder.Read("dev.qvconf"), "old content") << c.what;
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"dev.qvconf"}) << c.what;
    }
}

TEST(FilesPosix, ReplacedFileKeepsItsPermissions)
{
    TempFolder folder;
    folder.Write("settings", "old");
    ASSERT_EQ(::chmod(folder.File("settings").c_str(), 0640), 0);
    ASSERT_EQ(platform::WriteWholeFile(folder.File("settings"), "new"), FileError::None);
    struct stat info {};
    ASSERT_EQ(::stat(folder.File("settings").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(FilesPosix, UnreadableFileIsAccessDenied)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    TempFolder folder;
    folder.Write("secret", "x");
    ASSERT_EQ(::chmod(folder.File("secret").c_str(), 0), 0);
    EXPECT_EQ(platform::ReadWholeFile(folder.File("secret"), 100).error, FileError::AccessDenied);
}

/// Two file errors in one exit code.
int ErrorPair(FileError first, FileError second)
{
    return static_cast<int>(first) * 16 + static_cast<int>(second);
}

/// A folder that takes no new file: a writable file in it is rewritten in place (same file), a missing one
/// is not created, and a read-only one stays as it was.
TEST(FilesPosix, RewriteFileInAFolderThatTakesNoNewFile)
{
    TempFolder folder;
    folder.Write("settings", "old contents that are longer");
    folder.Write("locked", "old");
    ASSERT_EQ(::chmod(folder.File("settings").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.File("locked").c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(::stat(folder.File("settings").c_str(), &before), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);

    const int inPlace = platform_tests::RunUnprivileged([&] {
        return ErrorPair(platform::RewriteFile(folder.File("settings"), "new"),
                         platform::RewriteFile(folder.File("missing"), "new"));
    });
    const int locked = platform_tests::RunUnprivileged([&] {
        return ErrorPair(platform::RewriteFile(folder.File("locked"), "new"), FileError::None);
    });
    ::chmod(folder.Path().c_str(), 0755);

    EXPECT_EQ(inPlace, ErrorPair(FileError::None, FileError::AccessDenied));
    EXPECT_EQ(folder.Read("settings"), "new");
    struct stat after {};
    ASSERT_EQ(::stat(folder.File("settings").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(locked, ErrorPair(FileError::AccessDenied, FileError::None));
    EXPECT_EQ(folder.Read("locked"), "old");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"locked", "settings"}));
}

/// Where the folder takes new files the temporary file's way is taken: the target is a new file.
TEST(FilesPosix, RewriteFileInAWritableFolderReplacesTheFile)
{
    TempFolder folder;
    folder.Write("settings", "old");
    struct stat before {};
    ASSERT_EQ(::stat(folder.File("settings").c_str(), &before), 0);
    ASSERT_EQ(platform::RewriteFile(folder.File("settings"), "newer"), FileError::None);
    struct stat after {};
    ASSERT_EQ(::stat(folder.File("settings").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(folder.Read("settings"), "newer");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"settings"});
}

}  // namespace

namespace {

/// A child process that opens a writer for `target`, writes a little, tells its temporary file's name
/// through `report` and then waits without end (until it is killed): a run of another program still at work.
pid_t StartWritingChild(const std::string& target, int report)
{
    const pid_t child = ::fork();
    if (child == 0) {
        AtomicFileWriter writer;
        if (writer.Open(target) == FileError::None && writer.Write("half") == FileError::None) {
            const std::string name = writer.TemporaryPath() + "\n";
            if (::write(report, name.data(), name.size()) == static_cast<ssize_t>(name.size())) {
                for (;;) {
                    ::pause();
                }
            }
        }
        ::_exit(1);
    }
    return child;
}

std::string ReadLine(int fd)
{
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

}  // namespace

// Another process that still writes the target keeps its temporary file through our write; once it has been
// killed, the next write removes what it left.
TEST(FilesPosix, TheTemporaryOfAKilledWriterGoesAndThatOfARunningOneStays)
{
    TempFolder folder;
    const std::string target = folder.File("report.json");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = StartWritingChild(target, pipeEnds[1]);
    ASSERT_GT(child, 0);
    ::close(pipeEnds[1]);
    const std::string temporary = ReadLine(pipeEnds[0]);
    ::close(pipeEnds[0]);
    ASSERT_FALSE(temporary.empty());

    EXPECT_EQ(platform::WriteWholeFile(target, "first"), FileError::None);
    EXPECT_EQ(::access(temporary.c_str(), F_OK), 0) << "a running writer's file was removed";

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(::access(temporary.c_str(), F_OK), 0);  // the killed run left it
    EXPECT_EQ(platform::WriteWholeFile(target, "second"), FileError::None);
    EXPECT_NE(::access(temporary.c_str(), F_OK), 0);
    EXPECT_EQ(folder.Read("report.json"), "second");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"report.json"});
}
