// Device lists on plain text: the inventory lines and HOST[:PORT], as a script's author writes them.
#include <gtest/gtest.h>

#include "network/cli/device_list.h"

namespace larkspan::cli {
namespace {

// Feeds literal texts to the inventory parser and the HOST[:PORT] parser and compares the results
// as strings. An inventory case expects either a list of devices or the kind and line of the first
// problem, and one parameterised test handles both. The port and login here fill in whatever a
// line leaves out.
const DeviceDefaults kDefaults{9999, "qv410"};

// When problem is set, only the kind and problemLine are compared and devices is ignored. Lines
// count from 1, including blank lines and comments; 0 goes with a problem that belongs to no
// single line.
struct InventoryCase {
    const char* name;
    const char* text;
    std::vector<std::string> devices;  ///< "HOST:PORT LOGIN" each
    std::optional<InventoryProblem::Kind> problem;
    int problemLine;
};

class InventoryTest : public ::testing::TestWithParam<InventoryCase> {};

TEST_P(InventoryTest, ReadsDevicesOrNamesTheFirstBadLine)
{
    const InventoryCase& c = GetParam();
    const Inventory inventory = parseInventory(c.text, kDefaults);
    if (c.problem) {
        ASSERT_TRUE(inventory.problem.has_value());
        EXPECT_EQ(inventory.problem->kind, *c.problem);
        EXPECT_EQ(inventory.problem->line, c.problemLine);
        return;
    }
    ASSERT_FALSE(inventory.problem.has_value()) << "line " << inventory.problem->line;
    std::vector<std::string> got;
    for (const DeviceTarget& device : inventory.devices) {
        // Joined into one string, so that a mismatch prints host, port and login together.
        got.push_back(device.address() + " " + device.login);
    }
    EXPECT_EQ(got, c.devices);
}

using Kind = InventoryProblem::Kind;

INSTANTIATE_TEST_SUITE_P(
    Lines, InventoryTest,
    ::testing::Values(
        InventoryCase{"defaults_ports_logins_comments_and_blank_lines",
                      "# line 1 is a comment\n\n10.0.0.5\n  10.0.0.6:8000   tech2  \r\n\t# indented comment\n"
                      "device-7.lan_b\n",
                      {"10.0.0.5:9999 qv410", "10.0.0.6:8000 tech2", "device-7.lan_b:9999 qv410"},
                      std::nullopt,
                      0},
        InventoryCase{"last_line_without_line_end", "a\nb:1", {"a:9999 qv410", "b:1 qv410"}, std::nullopt, 0},
        InventoryCase{"three_fields", "a\nb login extra\n", {}, Kind::Malformed, 2},
        InventoryCase{"port_zero", "a:0\n", {}, Kind::Malformed, 1},
        InventoryCase{"port_too_large", "\na:65536\n", {}, Kind::Malformed, 2},
        InventoryCase{"port_not_a_number", "a:99x\n", {}, Kind::Malformed, 1},
        InventoryCase{"empty_port", "a:\n", {}, Kind::Malformed, 1},
        InventoryCase{"ipv6_is_not_taken", "::1\n", {}, Kind::Malformed, 1},
        InventoryCase{"slash_in_host", "a/b\n", {}, Kind::Malformed, 1},
        InventoryCase{"login_too_long", "a abcdefghijklmnopqrstuvwxyz0123456\n", {}, Kind::Malformed, 1},
        InventoryCase{"host_too_long",
                      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n",
                      {},
                      Kind::Malformed,
                      1},
        InventoryCase{"same_device_twice", "a\n# again\na:9999 other\n", {}, Kind::Duplicate, 3},
        InventoryCase{"only_comments", "# nothing\n\n", {}, Kind::Empty, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The port may be left out, the host may not: ":9999" fails although its port is valid. A blank,
// which separates the login in an inventory line, is an error here.
TEST(HostPort, TakesTheDefaultPortOnlyWhenNoneIsGiven)
{
    EXPECT_EQ(parseHostPort("127.0.0.1", kDefaults)->address(), "127.0.0.1:9999");
    EXPECT_EQ(parseHostPort("127.0.0.1:1", kDefaults)->address(), "127.0.0.1:1");
    EXPECT_FALSE(parseHostPort("", kDefaults));
    EXPECT_FALSE(parseHostPort(":9999", kDefaults));
    EXPECT_FALSE(parseHostPort("host name", kDefaults));
}

}  // namespace
}  // namespace larkspan::cli
