/*
 * Lists serial ports with a live pseudo-terminal as the extra path, so no hardware is needed. The
 * other tests check that COM names have no direct path on this system and that the environment
 * variable is split at colons.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/serial/port_enumeration.h"
#include "sim/common/pseudo_terminal.h"

namespace {

TEST(PortEnumerationTest, ExtraPathsAreListedOnceAfterTheRealPortsWhenTheyExist)
{
    sim::PseudoTerminal pty;
    // The terminal is named twice, around a path that does not exist, and the last path is no
    // serial device. Just one new entry may result.
    const auto ports = platform::EnumerateSerialPorts(
        {pty.SlavePath(), "/dev/does-not-exist-qv", pty.SlavePath(), "/etc/hostname"});
    const auto count =
        std::count_if(ports.begin(), ports.end(), [&](const auto& p) { return p.path == pty.SlavePath(); });
    EXPECT_EQ(count, 1);
    ASSERT_FALSE(ports.empty());
    EXPECT_EQ(ports.back().path, pty.SlavePath());
    EXPECT_EQ(ports.back().displayName, platform::PortDisplayName(pty.SlavePath()));
    for (const auto& port : ports) {
        EXPECT_NE(port.path, "/dev/does-not-exist-qv");
        EXPECT_NE(port.path, "/etc/hostname");
    }
    // One clean mention gives the same list, so duplicates and rejected paths leave no trace.
    EXPECT_EQ(ports, platform::EnumerateSerialPorts({pty.SlavePath()})) << "the order is stable";
}

TEST(PortEnumerationTest, ACOMNameIsNoDevicePathHere)
{
    for (const char* given : {"COM5", "\\\\.\\COM12", "/dev/ttyS0", "pts/3"}) {
        EXPECT_EQ(platform::DirectPortPath(given), std::nullopt) << given;
    }
}

TEST(PortEnumerationTest, EnvironmentNamesExtraPorts)
{
    ::setenv("QV_EXTRA_SERIAL_PORTS", "/dev/pts/3::/tmp/x", 1);
    // The double colon encloses an empty part, which is dropped.
    EXPECT_EQ(platform::ExtraSerialPortsFromEnvironment(),
              (std::vector<std::string>{"/dev/pts/3", "/tmp/x"}));
    ::unsetenv("QV_EXTRA_SERIAL_PORTS");
    EXPECT_TRUE(platform::ExtraSerialPortsFromEnvironment().empty());
}

}  // namespace
