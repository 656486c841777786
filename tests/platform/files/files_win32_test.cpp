// What only Windows has: device names that exist in every folder. They are refused by name, so no COM
// port or console is ever opened as a file.
#include <gtest/gtest.h>

#include <string>

#include "platform/files/files.h"
#include "tests/platform/temp_folder.h"

namespace {

using platform::FileError;
using platform_tests::TempFolder;

TEST(FilesWin32, DeviceNamesAreRefusedWithoutOpeningThem)
{
    TempFolder folder;
    const std::vector<std::string> paths = {
        "NUL", "nul.txt", "CON", "COM5", "com6.bin", "LPT1", "\\\\.\\COM5", "//./COM6", folder.File("NUL"),
        folder.File("aux.log"),
    };
    for (const auto& path : paths) {
        EXPECT_EQ(platform::CheckRegularFile(path), FileError::NotARegularFile) << path;
        EXPECT_EQ(platform::ReadWholeFile(path, 100).error, FileError::NotARegularFile) << path;
        platform::AtomicFileWriter writer;
        EXPECT_EQ(writer.Open(path), FileError::NotARegularFile) << path;
    }
    EXPECT_TRUE(folder.Names().empty());
}

TEST(FilesWin32, NamesThatOnlyLookLikeDevices)
{
    TempFolder folder;
    for (const std::string name : {"COM10", "console.txt", "nullify", "COM0", "LPT"}) {
        EXPECT_EQ(platform::WriteWholeFile(folder.File(name), "x"), FileError::None) << name;
        EXPECT_EQ(platform::CheckRegularFile(folder.File(name)), FileError::None) << name;
    }
}

}  // namespace
