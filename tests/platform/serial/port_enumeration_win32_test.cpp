// The Windows port list against the COM ports the test set-up provides (COM5 and COM6, see serial_port_win32_test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/serial/port_enumeration.h"
#include "platform/serial/port_list.h"

namespace {

using platform::PortCandidate;

// Needs COM5 and COM6 on the machine; other ports may be present too, so the test looks for these
// two instead of comparing the whole list.
TEST(PortEnumerationTest, TheSystemsComPortsAreListedInNaturalOrderWithShortNames)
{
    const auto ports = platform::EnumerateSerialPorts();
    for (const char* name : {"COM5", "COM6"}) {
        // Equality covers both the device path and the short name, so a right path with a wrong
        // name is not found.
        const auto found = std::find(ports.begin(), ports.end(), PortCandidate{std::string("\\\\.\\") + name, name});
        EXPECT_NE(found, ports.end()) << name;
    }
    // Each neighbour must be strictly less than the next, which rules out duplicate names as well
    // as a wrong order such as COM10 before COM2.
    for (size_t i = 1; i < ports.size(); ++i) {
        EXPECT_TRUE(platform::NaturalLess(ports[i - 1].displayName, ports[i].displayName))
            << ports[i - 1].displayName << " before " << ports[i].displayName;
    }
    EXPECT_EQ(ports, platform::EnumerateSerialPorts()) << "the order is stable";
}

TEST(PortEnumerationTest, ExtraPathsAreListedOnceAfterTheSystemsPortsWhenTheyExist)
{
    const auto plain = platform::EnumerateSerialPorts();
    // COM5 is already among the system's ports, NUL is given twice and the other two do not exist,
    // so the list grows by exactly one.
    const auto ports = platform::EnumerateSerialPorts({"\\\\.\\COM5", "\\\\.\\NUL", "\\\\.\\NoSuchDevice7",
                                                       "\\\\.\\NUL", "C:\\no\\such\\file"});
    ASSERT_EQ(ports.size(), plain.size() + 1);
    EXPECT_EQ(ports.back(), (PortCandidate{"\\\\.\\NUL", "NUL"}));
}

TEST(PortEnumerationTest, ACOMPortIsOpenedByItsDevicePathListedOrNot)
{
    // COM12 need not exist: the path is built from the name alone. The next case shows that a full
    // path is accepted too and its letters are raised to upper case.
    EXPECT_EQ(platform::DirectPortPath("COM12"), std::optional<std::string>("\\\\.\\COM12"));
    EXPECT_EQ(platform::DirectPortPath("\\\\.\\com5"), std::optional<std::string>("\\\\.\\COM5"));
    EXPECT_EQ(platform::DirectPortPath("ttyS0"), std::nullopt);
}

TEST(PortEnumerationTest, EnvironmentNamesExtraPortsSeparatedBySemicolons)
{
    ::_putenv_s("QV_EXTRA_SERIAL_PORTS", "\\\\.\\COM7;;C:\\sim\\port");
    // A semicolon separates the parts because a Windows path such as C:\sim\port contains a colon
    // itself.
    EXPECT_EQ(platform::ExtraSerialPortsFromEnvironment(),
              (std::vector<std::string>{"\\\\.\\COM7", "C:\\sim\\port"}));
    ::_putenv_s("QV_EXTRA_SERIAL_PORTS", "");
    // Setting an empty value removes the variable on Windows, so later tests in this process do
    // not see it.
    EXPECT_TRUE(platform::ExtraSerialPortsFromEnvironment().empty());
}

}  // namespace
