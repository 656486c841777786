/*
 * Checks the pure text rules for port names: shortening a path for display, turning a COM name
 * into a device path, ordering names by number and splitting a list of paths. No port is opened or
 * looked up, so Windows and Linux names are tested together on any system. Tables of cases drive
 * the first three, and each failure prints the name it concerns.
 */
#include <gtest/gtest.h>

#include "platform/serial/port_enumeration.h"
#include "platform/serial/port_list.h"

namespace {

TEST(PortDisplayNameTest, StripsTheDevicePrefix)
{
    struct Case {
        const char* path;
        const char* shown;
    };
    // Only the prefix goes: /dev/pts/7 keeps its folder and shows as pts/7. A name without a
    // prefix and an empty one pass through unchanged.
    const Case cases[] = {
        {"\\\\.\\COM3", "COM3"}, {"\\\\.\\COM10", "COM10"}, {"/dev/ttyUSB0", "ttyUSB0"},
        {"/dev/pts/7", "pts/7"}, {"COM1", "COM1"},          {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::PortDisplayName(c.path), c.shown) << c.path;
    }
}

TEST(PortNamesTest, BothFormsOfACOMPortGiveItsDevicePath)
{
    struct Case {
        const char* given;
        const char* path;  ///< nullptr: no COM port
    };
    // The accepted numbers run up to 255, in any letter case, and the result is written in upper
    // case. COM0, COM256 and a leading zero as in COM05 are refused, as are trailing characters
    // and a bare prefix.
    const Case cases[] = {
        {"COM5", "\\\\.\\COM5"},
        {"com12", "\\\\.\\COM12"},
        {"\\\\.\\COM12", "\\\\.\\COM12"},
        {"\\\\.\\cOm255", "\\\\.\\COM255"},
        {"COM256", nullptr},
        {"COM0", nullptr},
        {"COM05", nullptr},
        {"COM", nullptr},
        {"COM1x", nullptr},
        {"COM1234567", nullptr},
        {"LPT1", nullptr},
        {"\\\\.\\", nullptr},
        {"/dev/ttyS0", nullptr},
        {"pts/3", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> path = platform::ComDevicePath(c.given);
        if (c.path == nullptr) {
            EXPECT_EQ(path, std::nullopt) << c.given;
        } else {
            EXPECT_EQ(path, std::optional<std::string>(c.path)) << c.given;
        }
    }
}

TEST(PortNamesTest, NumbersSortByValueAfterTheNamePart)
{
    struct Case {
        const char* before;
        const char* after;
    };
    // By plain text COM10 would come before COM2, since '1' is less than '2'; by value 2 is less
    // than 10. The name part decides first, so ttyACM5 precedes ttyUSB0, and a name without a
    // number precedes the same name with one.
    const Case cases[] = {
        {"COM2", "COM10"}, {"COM9", "COM256"}, {"ttyUSB9", "ttyUSB10"}, {"ttyACM5", "ttyUSB0"}, {"COM", "COM1"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(platform::NaturalLess(c.before, c.after)) << c.before << " < " << c.after;
        // The reverse must be false, as sorting needs a strict order.
        EXPECT_FALSE(platform::NaturalLess(c.after, c.before)) << c.after << " < " << c.before;
    }
}

TEST(PortNamesTest, PortListsSplitIntoTheirNonEmptyParts)
{
    // The empty parts between the two colons and after the last one are dropped.
    EXPECT_EQ(platform::SplitPortList("/dev/pts/3::/tmp/x:", ':'),
              (std::vector<std::string>{"/dev/pts/3", "/tmp/x"}));
    EXPECT_EQ(platform::SplitPortList("\\\\.\\COM7;C:\\ports\\sim", ';'),
              (std::vector<std::string>{"\\\\.\\COM7", "C:\\ports\\sim"}));
    EXPECT_TRUE(platform::SplitPortList("", ';').empty());
}

}  // namespace
