// Looking at paths before the work starts, reading the start of a file or parts of it, a file's first line
// with bounds, and IPv6 literals; on every system.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/network/address_literal.h"
#include "platform/files/file_access.h"
#include "platform/files/first_line.h"
#include "platform/files/readable_file.h"
#include "tests/platform/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using platform::Access;
using platform::FileError;
using platform::PathKind;
using platform_tests::TempFolder;

// Byte i is (i * 31 + 7) mod 256, so the bytes start 7, 38, 69 and, 31 being odd, run through 256
// different values before they repeat. A read from a wrong offset therefore shows up unless it is
// off by a multiple of 256.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 31 + 7);
    }
    return bytes;
}

TEST(KindOfPath, FilesFoldersAndNothing)
{
    TempFolder folder;
    folder.Write("Gerät 3.spic32", "x");
    std::filesystem::create_directory(platform_tests::PathOf(folder.File("Ordner ü")));
    struct Case {
        std::string path;
        PathKind expected;
    };
    // Missing covers more than an absent last name: a path that goes on below a regular file has
    // no folder to look in, and it too must come back as Missing, not as the file above it.
    const std::vector<Case> cases = {
        {folder.File("Gerät 3.spic32"), PathKind::RegularFile},
        {folder.File("Ordner ü"), PathKind::Folder},
        {folder.File("missing.bin"), PathKind::Missing},
        {folder.File("Ordner ü/missing.bin"), PathKind::Missing},
        {folder.File("Gerät 3.spic32/below a file"), PathKind::Missing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::KindOfPath(c.path), c.expected) << c.path;
    }
}

TEST(AccessChecks, WhatThisUserMayDoInItsOwnFolder)
{
    TempFolder folder;
    folder.Write("Gerät.bin", "x");
    const std::string file = folder.File("Gerät.bin");
    const std::string missing = folder.File("missing.bin");
    EXPECT_EQ(platform::MayRead(file), Access::Allowed);
    EXPECT_EQ(platform::MayWrite(file), Access::Allowed);
    EXPECT_EQ(platform::FolderTakesNewFile(folder.File("")), Access::Allowed);
    EXPECT_EQ(platform::MayWrite(folder.File("")), Access::Allowed);
    // A missing path is Failed, not Denied, since nothing refused this user. MayWrite must not
    // answer Allowed because the file could be created; that question goes to FolderTakesNewFile,
    // asked of the folder.
    EXPECT_EQ(platform::MayRead(missing), Access::Failed);
    EXPECT_EQ(platform::MayWrite(missing), Access::Failed);
    EXPECT_EQ(platform::FolderTakesNewFile(missing), Access::Failed);
    // the check leaves nothing behind
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"Gerät.bin"});
}

TEST(ReadableFile, ReadsAtOffsetsAndKnowsItsSize)
{
    TempFolder folder;
    const std::string bytes = Pattern(300 * 1024);
    folder.Write("image.bin", bytes);
    platform::ReadableFile file;
    ASSERT_EQ(file.Open(folder.File("image.bin")), FileError::None);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), static_cast<std::int64_t>(bytes.size()));
    struct Case {
        std::int64_t offset;
        std::size_t count;
        bool ok;
    };
    // A read delivers its whole count or returns false; a short read does not pass. Of 307200
    // bytes, offset 204803 plus 102397 ends exactly at the end and succeeds, while 307199 plus 2
    // reaches 307201 and fails although one byte was there.
    const std::vector<Case> cases = {
        {0, 0, true},
        {0, bytes.size(), true},
        {1, 10, true},
        {200 * 1024 + 3, 100 * 1024 - 3, true},
        {static_cast<std::int64_t>(bytes.size()) - 1, 1, true},
        {static_cast<std::int64_t>(bytes.size()) - 1, 2, false},  // one byte beyond the end
        {static_cast<std::int64_t>(bytes.size()), 1, false},
    };
    for (const Case& c : cases) {
        std::string target(c.count, '\0');
        EXPECT_EQ(file.ReadAt(c.offset, target.data(), c.count), c.ok) << c.offset << "+" << c.count;
        if (c.ok) {
            EXPECT_EQ(target, bytes.substr(static_cast<std::size_t>(c.offset), c.count)) << c.offset;
        }
    }
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

TEST(ReadableFile, RefusesWhatIsNoFile)
{
    TempFolder folder;
    platform::ReadableFile file;
    EXPECT_EQ(file.Open(folder.File("missing.bin")), FileError::NotFound);
    // The same object is used again after a failed open: the second attempt must report its own
    // reason, and neither may leave the object open.
    EXPECT_EQ(file.Open(folder.File("")), FileError::NotARegularFile);
    EXPECT_FALSE(file.IsOpen());
}

TEST(ReadFileStart, AtMostTheBoundAndTheWholeSize)
{
    TempFolder folder;
    struct Case {
        std::size_t size;
        std::size_t bound;
    };
    // Cutting is no error: 11 bytes with a bound of 10 give 10 bytes, error None and size 11, so a
    // caller can tell from the size that bytes were left out. Even a bound of 0 still reports the
    // size, here 5.
    const std::vector<Case> cases = {{0, 10}, {9, 10}, {10, 10}, {11, 10}, {70 * 1024, 64 * 1024}, {5, 0}};
    for (const Case& c : cases) {
        const std::string bytes = Pattern(c.size);
        folder.Write("settings.ini", bytes);
        const platform::FileStart start = platform::ReadFileStart(folder.File("settings.ini"), c.bound);
        ASSERT_EQ(start.error, FileError::None) << c.size;
        EXPECT_EQ(start.size, static_cast<std::int64_t>(c.size));
        EXPECT_EQ(start.bytes, bytes.substr(0, c.bound)) << c.size << " / " << c.bound;
    }
    EXPECT_EQ(platform::ReadFileStart(folder.File("missing.ini"), 10).error, FileError::NotFound);
    EXPECT_EQ(platform::ReadFileStart(folder.File(""), 10).error, FileError::NotARegularFile);
}

TEST(ReadFirstLine, OfARegularFile)
{
    TempFolder folder;
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t bound;
        std::string expected;
    };
    // The line stops before the first '\n', at the end of the file or at the bound, and each of
    // these counts as Line; 13 bytes with a bound of 10 give the first 10. A '\r' stays in the
    // line for the caller to handle. The last literals are split before "e" because a hex escape
    // would take that letter as one more digit.
    const std::vector<Case> cases = {
        {"one line", "geheim\n", 100, "geheim"},
        {"line end of Windows", "geheim\r\nzweite\r\n", 100, "geheim\r"},
        {"no line end", "geheim", 100, "geheim"},
        {"empty", "", 100, ""},
        {"empty first line", "\nzweite", 100, ""},
        {"longer than the bound", "0123456789abc", 10, "0123456789"},
        {"non-ASCII", "Gr\xc3\xbc\xc3\x9f" "e\n", 100, "Gr\xc3\xbc\xc3\x9f" "e"},
    };
    for (const Case& c : cases) {
        folder.Write("password.txt", c.bytes);
        const platform::FirstLine first =
            platform::ReadFirstLine(folder.File("password.txt"), c.bound, 5s, 50ms, [] { return false; });
        EXPECT_EQ(first.outcome, platform::FirstLine::Outcome::Line) << c.what;
        EXPECT_EQ(first.line, c.expected) << c.what;
    }
}

TEST(ReadFirstLine, NothingToReadIsUnreadable)
{
    TempFolder folder;
    // An empty file gives Line with no text, so the outcome alone tells a caller an empty line
    // from a path that could not be read.
    for (const std::string& path : {folder.File("missing.txt"), folder.File("")}) {
        EXPECT_EQ(platform::ReadFirstLine(path, 100, 5s, 50ms, [] { return false; }).outcome,
                  platform::FirstLine::Outcome::Unreadable)
            << path;
    }
}

TEST(IsIpv6Literal, AsTheSystemParsesThem)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // An address has eight groups, so the form with nine is refused, and "::" may stand for the
    // missing ones only once. Dotted IPv4 passes as the tail of an IPv6 address but not by itself,
    // and the brackets used in URLs are not part of the literal.
    const std::vector<Case> cases = {
        {"::1", true},
        {"::", true},
        {"fe80::1", true},
        {"2001:db8:0:0:0:0:0:1", true},
        {"::ffff:127.0.0.1", true},
        {"2001:db8::1::2", false},
        {"2001:db8:0:0:0:0:0:0:1", false},
        {"127.0.0.1", false},
        {"fe80::1%eth0", false},  // the zone is the caller's business
        {"g::1", false},
        {"", false},
        {"bad..name", false},
        {"[::1]", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::IsIpv6Literal(c.text), c.expected) << c.text;
    }
}

}  // namespace
