// Device lists on plain text: the inventory lines and HOST[:PORT], as a script's author writes them.
#include <gtest/gtest.h>

#include "larkspan/cli/device_list.h"

namespace larkspan::cli {
namespace {

// Lines that leave out the port or the login get these values, so a bare "a" is expected as
// "a:9999 qv410".
const DeviceDefaults kDefaults{9999, "qv410"};

// With a problem set, only its kind and line are compared and devices is not looked at; without
// one, devices must match in full and problemLine is unused.
struct InventoryCase {
    const char* name;
    const char* text;
    std::vector<std::string> devices;  ///< "HOST:PORT LOGIN" each
    std::optional<InventoryProblem::Kind> problem;
    // Counted from 1 with comments and blank lines included; 0 when the problem belongs to the
    // inventory as a whole.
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
    // The message is evaluated only when the assertion fails, so problem->line is read only when
    // there is a problem.
    ASSERT_FALSE(inventory.problem.has_value()) << "line " << inventory.problem->line;
    // Each device becomes one string, so a mismatch prints both lists readably, and the order of
    // the lines is checked as well.
    std::vector<std::string> got;
    for (const DeviceTarget& device : inventory.devices) {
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
        InventoryCase{"three_fields", "a\nb login extra\n", {}, Kind::Fields, 2},
        InventoryCase{"port_zero", "a:0\n", {}, Kind::Host, 1},
        InventoryCase{"port_too_large", "\na:65536\n", {}, Kind::Host, 2},
        InventoryCase{"port_not_a_number", "a:99x\n", {}, Kind::Host, 1},
        InventoryCase{"empty_port", "a:\n", {}, Kind::Host, 1},
        InventoryCase{"ipv6_bare_and_in_brackets",
                      "::1\n[::1]:8000 tech2\n[fe80::1%eth0]\n",
                      {"[::1]:9999 qv410", "[::1]:8000 tech2", "[fe80::1%eth0]:9999 qv410"},
                      std::nullopt,
                      0},
        InventoryCase{"ipv6_not_an_address", "a\n1:2:3\n", {}, Kind::Host, 2},
        InventoryCase{"slash_in_host", "a/b\n", {}, Kind::Host, 1},
        InventoryCase{"login_too_long", "a abcdefghijklmnopqrstuvwxyz0123456\n", {}, Kind::Login, 1},
        InventoryCase{"host_too_long",
                      "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n",
                      {},
                      Kind::Host,
                      1},
        InventoryCase{"same_device_twice", "a\n# again\na:9999 other\n", {}, Kind::Duplicate, 3},
        InventoryCase{"only_comments", "# nothing\n\n", {}, Kind::Empty, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct HostPortCase {
    const char* name;
    const char* text;
    const char* address;  ///< the device's HOST:PORT, or nullptr
    HostProblem problem;
    const char* detail;  ///< the part the problem names
};

// Covers the parser below the inventory, where the exact HostProblem and the offending part are
// visible instead of the single Kind::Host.
class HostPortTest : public ::testing::TestWithParam<HostPortCase> {};

TEST_P(HostPortTest, TakesTheDefaultPortOnlyWhenNoneIsGivenAndNamesTheProblem)
{
    const HostPortCase& c = GetParam();
    const HostParse parsed = parseHostPort(c.text, kDefaults);
    // Problem and detail are compared before the branch, so an accepted text must also report
    // HostProblem::None and leave no detail behind.
    EXPECT_EQ(parsed.problem, c.problem);
    EXPECT_EQ(parsed.detail, c.detail);
    if (c.address == nullptr) {
        EXPECT_FALSE(parsed.target);
        return;
    }
    ASSERT_TRUE(parsed.target);
    EXPECT_EQ(parsed.target->address(), c.address);
    // HOST[:PORT] has no place for a login, so it comes from the defaults even when the port was
    // given.
    EXPECT_EQ(parsed.target->login, "qv410");
}

// Ports 1 and 65535 are the accepted ends of the range. A minus sign is read as part of a number,
// so "-5" is out of range, while "+5" is not a number at all. For quotes the detail is the whole
// text, even where they enclose only the address, as in "[::1]":9999 with the quotes around the
// brackets. The zone after "%" may not be empty, and the detail then shows the address without its
// brackets.
INSTANTIATE_TEST_SUITE_P(
    Texts, HostPortTest,
    ::testing::Values(HostPortCase{"default_port", "127.0.0.1", "127.0.0.1:9999", HostProblem::None, ""},
                      HostPortCase{"own_port", "127.0.0.1:1", "127.0.0.1:1", HostProblem::None, ""},
                      HostPortCase{"bare_ipv6", "::1", "[::1]:9999", HostProblem::None, ""},
                      HostPortCase{"ipv6_port", "[::1]:65535", "[::1]:65535", HostProblem::None, ""},
                      HostPortCase{"empty", "", nullptr, HostProblem::Empty, ""},
                      HostPortCase{"port_only", ":9999", nullptr, HostProblem::Empty, ""},
                      HostPortCase{"blank", "host name", nullptr, HostProblem::BadCharacter, " "},
                      HostPortCase{"minus_port", "a:-5", nullptr, HostProblem::PortOutOfRange, "-5"},
                      HostPortCase{"plus_port", "a:+5", nullptr, HostProblem::PortNotNumber, "+5"},
                      HostPortCase{"unclosed", "[::1", nullptr, HostProblem::UnclosedBracket, ""},
                      HostPortCase{"ipv6_zone_empty", "[fe80::1%]", nullptr, HostProblem::NotIpv6,
                                   "fe80::1%"},
                      HostPortCase{"after_bracket", "[::1]x", nullptr, HostProblem::TextAfterBracket, "x"},
                      HostPortCase{"bracket_no_port", "[::1]:", nullptr, HostProblem::NoPort, ""},
                      // quotes that cmd passed on, around the whole text or a part of it
                      HostPortCase{"single_quotes", "'127.0.0.1:9999'", nullptr, HostProblem::Quoted,
                                   "'127.0.0.1:9999'"},
                      HostPortCase{"double_quotes", "\"[::1]\":9999", nullptr, HostProblem::Quoted,
                                   "\"[::1]\":9999"},
                      HostPortCase{"quoted_ipv6", "'[fd00::20]:9999'", nullptr, HostProblem::Quoted,
                                   "'[fd00::20]:9999'"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace larkspan::cli
