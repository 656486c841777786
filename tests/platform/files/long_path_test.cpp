// Every file function of the platform layer with a path of more than 300 characters, far beyond Windows'
// MAX_PATH, in names that hold "ä", "Ü" and a CJK letter.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/files/file_access.h"
#include "platform/files/files.h"
#include "platform/files/first_line.h"
#include "platform/files/readable_file.h"
#include "platform/files/sha256.h"
#include "platform/text/text.h"
#include "tests/platform/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using platform::Access;
using platform::FileError;
using platform::PathKind;
using platform_tests::TempFolder;

/// A folder path of more than 300 UTF-16 units below `folder`, in steps no file system refuses.
std::string LongFolder(const TempFolder& folder)
{
    std::string path = folder.File("");
    for (int step = 0; step < 5; ++step) {
        path += "/lange Ordner Ü " + std::to_string(step) + std::string(48, 'x');
    }
    return path;
}

TEST(LongPaths, EveryFileFunctionTakesAPathOver300Characters)
{
    const TempFolder folder;
    const std::string deep = LongFolder(folder);
    const std::string file = deep + "/Gerät 固件.spic32";
    ASSERT_GT(platform::Utf8ToUtf16(file).size(), 300u);
    const std::string contents = "first line\nand the rest";

    ASSERT_EQ(platform::MakeFolders(deep), FileError::None);
    EXPECT_EQ(platform::KindOfPath(deep), PathKind::Folder);
    EXPECT_EQ(platform::FolderTakesNewFile(deep), Access::Allowed);
    EXPECT_EQ(platform::KindOfPath(file), PathKind::Missing);

    ASSERT_EQ(platform::WriteWholeFile(file, contents), FileError::None);
    EXPECT_EQ(platform::KindOfPath(file), PathKind::RegularFile);
    EXPECT_EQ(platform::CheckRegularFile(file), FileError::None);
    EXPECT_EQ(platform::MayRead(file), Access::Allowed);
    EXPECT_EQ(platform::MayWrite(file), Access::Allowed);

    const platform::FileContents whole = platform::ReadWholeFile(file, 1024);
    EXPECT_EQ(whole.error, FileError::None);
    EXPECT_EQ(whole.bytes, contents);
    const platform::FileStart start = platform::ReadFileStart(file, 5);
    EXPECT_EQ(start.error, FileError::None);
    EXPECT_EQ(start.bytes, "first");
    EXPECT_EQ(start.size, static_cast<std::int64_t>(contents.size()));
    const platform::FirstLine line = platform::ReadFirstLine(file, 1024, 5s, 10ms, [] { return false; });
    EXPECT_EQ(line.outcome, platform::FirstLine::Outcome::Line);
    EXPECT_EQ(line.line, "first line");

    const platform::FileDigest digest = platform::Sha256OfFile(file);
    EXPECT_EQ(digest.error, FileError::None);
    EXPECT_EQ(digest.size, static_cast<std::int64_t>(contents.size()));

    // replaced in place when the folder takes no new file, and through a temporary file beside it otherwise
    EXPECT_EQ(platform::OverwriteFileInPlace(file, "rewritten"), FileError::None);
    EXPECT_EQ(platform::ReadWholeFile(file, 1024).bytes, "rewritten");
    EXPECT_EQ(platform::RewriteFile(file, "again"), FileError::None);
    EXPECT_EQ(platform::ReadWholeFile(file, 1024).bytes, "again");
}

}  // namespace
