/*
 * Checks the text helpers for serial ports with fixed names, so no device is needed: the short
 * name shown to a user, the sort order, and the splitting of a port list.
 */
#include <gtest/gtest.h>

#include "platform/port_enumeration.h"
#include "platform/port_list.h"

namespace {

TEST(PortDisplayNameTest, StripsTheDevicePrefix)
{
    struct Case {
        const char* path;
        const char* shown;
    };
    const Case cases[] = {
        {"\\\\.\\COM3", "COM3"}, {"\\\\.\\COM10", "COM10"}, {"/dev/ttyUSB0", "ttyUSB0"},
        {"/dev/pts/7", "pts/7"}, {"COM1", "COM1"},          {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::PortDisplayName(c.path), c.shown) << c.path;
    }
}

TEST(PortNamesTest, NumbersSortByValueAfterTheNamePart)
{
    struct Case {
        const char* before;
        const char* after;
    };
    // Compared as plain text, COM10 would come before COM2 because '1' is less than '2'; by value,
    // 2 is less than 10.
    const Case cases[] = {
        {"COM2", "COM10"}, {"COM9", "COM256"}, {"ttyUSB9", "ttyUSB10"}, {"ttyACM5", "ttyUSB0"}, {"COM", "COM1"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(platform::NaturalLess(c.before, c.after)) << c.before << " < " << c.after;
        EXPECT_FALSE(platform::NaturalLess(c.after, c.before)) << c.after << " < " << c.before;
    }
}

TEST(PortNamesTest, PortListsSplitIntoTheirNonEmptyParts)
{
    // Cutting at each ':' gives four parts, two of them empty, and those are dropped.
    EXPECT_EQ(platform::SplitPortList("/dev/pts/3::/tmp/x:", ':'),
              (std::vector<std::string>{"/dev/pts/3", "/tmp/x"}));
    // With ';' as separator the colon of a drive letter stays inside its part.
    EXPECT_EQ(platform::SplitPortList("\\\\.\\COM7;C:\\ports\\sim", ';'),
              (std::vector<std::string>{"\\\\.\\COM7", "C:\\ports\\sim"}));
    EXPECT_TRUE(platform::SplitPortList("", ';').empty());
}

}  // namespace
