// Reading whole files with a cap and replacing files atomically, on every system.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/platform/temp_folder.h"

namespace {

using platform::AtomicFileWriter;
using platform::FileError;
using platform_tests::TempFolder;

TEST(ReadWholeFile, SizesAroundTheCap)
{
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t cap;
        FileError expected;
    };
    // The cap is inclusive: 10 bytes against a cap of 10 pass, 11 give TooLarge. Unlike a bounded
    // read of the start, a file over the cap yields no bytes at all, so a caller cannot mistake a
    // cut file for a whole one.
    const std::vector<Case> cases = {
        {"empty", 0, 10, FileError::None},
        {"below the cap", 9, 10, FileError::None},
        {"exactly the cap", 10, 10, FileError::None},
        {"one byte over", 11, 10, FileError::TooLarge},
        {"larger than one read", 200 * 1024, 300 * 1024, FileError::None},
        {"cap zero", 1, 0, FileError::TooLarge},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        std::string bytes(c.size, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 7);
        }
        folder.Write("data.bin", bytes);
        const platform::FileContents contents = platform::ReadWholeFile(folder.File("data.bin"), c.cap);
        EXPECT_EQ(contents.error, c.expected) << c.what;
        EXPECT_EQ(contents.bytes, c.expected == FileError::None ? bytes : std::string()) << c.what;
    }
}

TEST(ReadWholeFile, MissingFileAndFolderAreRefused)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "sub");
    EXPECT_EQ(platform::ReadWholeFile(folder.File("missing.bin"), 100).error, FileError::NotFound);
    EXPECT_EQ(platform::ReadWholeFile(folder.File("sub"), 100).error, FileError::NotARegularFile);
    EXPECT_EQ(platform::CheckRegularFile(folder.File("sub")), FileError::NotARegularFile);
    EXPECT_EQ(platform::CheckRegularFile(folder.File("missing.bin")), FileError::NotFound);
}

TEST(ReadWholeFile, NonAsciiPath)
{
    TempFolder folder;
    // The name mixes two-byte and three-byte UTF-8 sequences. The "e" is written as \x65 because a
    // plain "e" after \x9F would be read as a further hex digit.
    const std::string name = "Gr\xC3\xBC\xC3\x9F\x65 \xE2\x82\xAC \xE4\xB8\xAD.spic32";
    folder.Write(name, "firmware");
    EXPECT_EQ(platform::CheckRegularFile(folder.File(name)), FileError::None);
    EXPECT_EQ(platform::ReadWholeFile(folder.File(name), 100).bytes, "firmware");
}

TEST(AtomicFileWriter, CommitReplacesTheTargetAndLeavesNothingElse)
{
    TempFolder folder;
    folder.Write("dev.qvconf", "old content");
    AtomicFileWriter writer;
    ASSERT_EQ(writer.Open(folder.File("dev.qvconf")), FileError::None);
    EXPECT_EQ(writer.Write("new "), FileError::None);
    EXPECT_EQ(writer.Write("content"), FileError::None);
    // until the commit the old file stands, and the new bytes are beside it
    EXPECT_EQ(folder.Read("dev.qvconf"), "old content");
    // The second name is the temporary file, which lies in the target's own folder until Commit
    // puts it in the target's place.
    EXPECT_EQ(folder.Names().size(), 2u);
    EXPECT_EQ(writer.Commit(), FileError::None);
    EXPECT_EQ(folder.Read("dev.qvconf"), "new content");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"dev.qvconf"});
}

// What a run killed while writing "fw.bin" left beside it: on Windows the name holds the id of a process that
// runs no more.
#ifdef _WIN32
constexpr char kKilledRunsLeftover[] = "fw.bin.tmp-4000000000-7";
#else
// Here the ending is six characters long. The near misses in the next test have four or seven, or
// carry on after the six, and must not be taken for leftovers.
constexpr char kKilledRunsLeftover[] = "fw.bin.tmp-Ab3dE9";
#endif

TEST(AtomicFileWriter, ACommitRemovesOnlyLeftoversThatNoRunningWriterHolds)
{
    TempFolder folder;
    folder.Write("fw.bin", "old");
    folder.Write(kKilledRunsLeftover, "");
    // near misses of the pattern, another target's leftover, and a readout's bytes
    const std::vector<std::string> others = {
        "fw.bin.tmp-Ab3d", "fw.bin.tmp-Ab3dE9x", "fw.bin.tmp-Ab3dE9.bak", "fw.bin.tmp-",
        "fw.bin.tmp-12-",  "fw.bin.tmp--3",      "other.bin.tmp-Ab3dE9",  "fw.bin.partial"};
    for (const std::string& name : others) {
        folder.Write(name, "");
    }
    // another writer of the same target, still at work
    AtomicFileWriter running;
    // This writer has to be open before the other write starts, so that its temporary file is
    // there when leftovers are removed. Both writers belong to one process, so the removal must
    // also spare files that its own process is still writing.
    ASSERT_EQ(running.Open(folder.File("fw.bin")), FileError::None);
    ASSERT_EQ(running.Write("second"), FileError::None);

    EXPECT_EQ(platform::WriteWholeFile(folder.File("fw.bin"), "first"), FileError::None);
    EXPECT_EQ(folder.Read("fw.bin"), "first");
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / kKilledRunsLeftover));
    for (const std::string& name : others) {
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / name)) << name;
    }
    // TemporaryPath gives UTF-8, which a path built directly from a std::string would not assume
    // on Windows; u8path does on every system.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(running.TemporaryPath())));
    // The earlier commit of "first" does not make this one fail: whoever commits last decides the
    // contents.
    EXPECT_EQ(running.Commit(), FileError::None);
    EXPECT_EQ(folder.Read("fw.bin"), "second");
}

TEST(AtomicFileWriter, EveryWayWithoutCommitKeepsTheOldFileAndRemovesTheTemporary)
{
    enum class End { Destroyed, Discarded, ReopenedElsewhere };
    // Destroyed takes neither branch below and leaves the cleaning up to the destructor. Discarded
    // shows that a commit afterwards has nothing to put in place and returns Other.
    // ReopenedElsewhere needs the second Open to drop the first temporary file, because the
    // Discard after it concerns other.txt. The checks stand outside the inner block so that the
    // destructor has run in each case.
    for (const End end : {End::Destroyed, End::Discarded, End::ReopenedElsewhere}) {
        TempFolder folder;
        folder.Write("dev.qvconf", "old content");
        {
            AtomicFileWriter writer;
            ASSERT_EQ(writer.Open(folder.File("dev.qvconf")), FileError::None);
            ASSERT_EQ(writer.Write("half"), FileError::None);
            ASSERT_FALSE(writer.TemporaryPath().empty());
            if (end == End::Discarded) {
                writer.Discard();
                EXPECT_EQ(writer.Commit(), FileError::Other);
            } else if (end == End::ReopenedElsewhere) {
                ASSERT_EQ(writer.Open(folder.File("other.txt")), FileError::None);
                writer.Discard();
            }
        }
        EXPECT_EQ(folder.Read("dev.qvconf"), "old content") << static_cast<int>(end);
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"dev.qvconf"}) << static_cast<int>(end);
    }
}

TEST(AtomicFileWriter, NewFileInMissingFolderFailsCleanly)
{
    TempFolder folder;
    AtomicFileWriter writer;
    // Which error Open gives is left open; what counts is that it fails and does not create the
    // folder. Write and Commit may still be called after that and answer Other.
    EXPECT_NE(writer.Open(folder.File("no-such-folder/dev.qvconf")), FileError::None);
    EXPECT_EQ(writer.Write("x"), FileError::Other);
    EXPECT_EQ(writer.Commit(), FileError::Other);
    EXPECT_TRUE(folder.Names().empty());
}

TEST(AtomicFileWriter, AFolderAsTargetIsRefused)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "sub");
    AtomicFileWriter writer;
    EXPECT_EQ(writer.Open(folder.File("sub")), FileError::NotARegularFile);
    // The writer is still alive here, so the refusal itself must have left no temporary file,
    // without help from the destructor.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"sub"});
}

TEST(AtomicFileWriter, NonAsciiTargetAndLargeContents)
{
    TempFolder folder;
    const std::string name = "R\xC3\xBC\x63klesen \xE4\xB8\xAD.spic32";
    // At 3145745 bytes the contents do not end on a round block size. The values repeat every 251
    // bytes, a prime, so a block of 4096 lost or written twice shifts the pattern by 80 and is
    // noticed; a period of 256 would hide it.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    EXPECT_EQ(platform::WriteWholeFile(folder.File(name), bytes), FileError::None);
    EXPECT_EQ(folder.Read(name), bytes);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{name});
}

TEST(MakeFolders, CreatesTheMissingLevels)
{
    TempFolder folder;
    EXPECT_EQ(platform::MakeFolders(folder.File("a/b/c")), FileError::None);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "a" / "b" / "c"));
    // Folders that already exist count as success, so callers need not look first. A file in the
    // folder's place is an error.
    EXPECT_EQ(platform::MakeFolders(folder.File("a/b/c")), FileError::None);
    folder.Write("file", "x");
    EXPECT_EQ(platform::MakeFolders(folder.File("file")), FileError::NotARegularFile);
}

}  // namespace
