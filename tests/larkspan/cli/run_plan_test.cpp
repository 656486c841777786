// Planning a run from its command line: every device address, inventory line and settings value that cannot
// be used ends the planning with a message that names what is wrong, before any device is contacted.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "larkspan/cli/run_plan.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace larkspan::cli {
namespace {

/// A folder with a firmware file, a Larkspan.ini and an inventory of the test's choosing.
class RunPlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array, and m_dir can be
        // set only after the call. Every test gets a folder of its own, so tests running at the
        // same time do not meet.
        char pattern[] = "/tmp/larkspan-plan-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        write("fw.spic32", "firmware");
        // Zero bytes long, for the test that an upload with nothing to send is refused.
        write("empty.spic32", "");
    }

    void TearDown() override
    {
        // The overload with an error code does not throw for a file system error, so a failed
        // clean-up leaves the test's result as it is.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    void write(const std::string& name, std::string_view bytes)
    {
        // A fatal assertion leaves only this helper, not the test that called it: the test is
        // marked as failed but runs on.
        ASSERT_EQ(platform::WriteWholeFile(path(name), bytes), platform::FileError::None);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // Options for a run with the valid firmware file; nullopt stands for a command line without
    // --host. The command is left at its default, so the download tests set command and file
    // themselves.
    CliOptions upload(std::optional<std::string> host) const
    {
        CliOptions options;
        options.file = path("fw.spic32");
        options.host = std::move(host);
        return options;
    }

    /// The settings of a run started in the test's folder.
    LarkspanSettings settings() const { return settingsForRun(m_dir); }

    // An absolute path, so what the tests expect does not depend on the directory they are started
    // from.
    std::filesystem::path m_dir;
};

// Exactly one of address and message is set, and address decides which outcome the test expects.
struct AddressCase {
    const char* name;
    const char* given;    ///< --host
    const char* address;  ///< HOST:PORT of the device planned, or nullptr
    const char* message;  ///< the whole message of a refused one
};

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test;
// TestWithParam would bring in that base a second time.
class HostOption : public RunPlanTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(HostOption, TakesTheDeviceOrNamesWhatIsWrong)
{
    const AddressCase& c = GetParam();
    const PlanOutcome outcome = planRun(upload(c.given), settings(), Language::English);
    if (c.address != nullptr) {
        // Fatal, so that a refused plan is not dereferenced below; the planner's own message is
        // printed as the reason.
        ASSERT_TRUE(outcome.plan) << platform::Utf16ToUtf8(outcome.problem);
        ASSERT_EQ(outcome.plan->devices.size(), 1u);
        EXPECT_EQ(outcome.plan->devices[0].address(), c.address);
        return;
    }
    ASSERT_FALSE(outcome.plan);
    // The whole text is compared, so a change of wording in the planner has to be repeated in this
    // table.
    EXPECT_EQ(platform::Utf16ToUtf8(outcome.problem), c.message);
}

// Each message repeats the given text after --host and then names the faulty part, which is why
// "a:" leads to two colons in a row. 99999999999 does not fit in 32 bits and must still be
// reported as out of range, not as something other than a number. The IPv6 case without brackets
// needs its second "::" to be wrong: "::1:9000" alone is a valid address whose last group is 9000,
// so it could not be told from an address with a port.
INSTANTIATE_TEST_SUITE_P(
    Inputs, HostOption,
    ::testing::Values(
        AddressCase{"name_and_default_port", "device-7.lan", "device-7.lan:9999", nullptr},
        AddressCase{"ipv4_and_port", "127.0.0.1:8000", "127.0.0.1:8000", nullptr},
        AddressCase{"ipv6_in_brackets_with_port", "[::1]:9000", "[::1]:9000", nullptr},
        AddressCase{"ipv6_in_brackets", "[fe80::1%eth0]", "[fe80::1%eth0]:9999", nullptr},
        AddressCase{"bare_ipv6", "::1", "[::1]:9999", nullptr},
        AddressCase{"port_too_large", "127.0.0.1:70000", nullptr,
                    "--host 127.0.0.1:70000: the port 70000 is not from 1 to 65535"},
        AddressCase{"port_zero", "a:0", nullptr, "--host a:0: the port 0 is not from 1 to 65535"},
        AddressCase{"port_huge", "a:99999999999", nullptr,
                    "--host a:99999999999: the port 99999999999 is not from 1 to 65535"},
        AddressCase{"port_not_a_number", "a:99x", nullptr, "--host a:99x: the port \"99x\" is not a number"},
        AddressCase{"port_missing", "a:", nullptr, "--host a:: no port after \":\""},
        AddressCase{"host_missing", ":9999", nullptr, "--host :9999: no host name or address"},
        AddressCase{"blank_in_host", "host name", nullptr,
                    "--host host name: the host holds \" \"; a host name has only letters, digits, \".\", "
                    "\"-\" and \"_\""},
        AddressCase{"slash_in_host", "a/b:1", nullptr,
                    "--host a/b:1: the host holds \"/\"; a host name has only letters, digits, \".\", \"-\" "
                    "and \"_\""},
        AddressCase{
            "host_too_long", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", nullptr,
            "--host aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa: the host is longer "
            "than 63 characters"},
        AddressCase{"bracket_not_closed", "[::1:9000", nullptr, "--host [::1:9000: \"[\" without \"]\""},
        AddressCase{"ipv4_in_brackets", "[127.0.0.1]:9000", nullptr,
                    "--host [127.0.0.1]:9000: \"127.0.0.1\" is not an IPv6 address (with a port: "
                    "[ADDRESS]:PORT)"},
        AddressCase{"ipv6_with_port_without_brackets", "::1::9000", nullptr,
                    "--host ::1::9000: \"::1::9000\" is not an IPv6 address (with a port: [ADDRESS]:PORT)"},
        AddressCase{"text_after_bracket", "[::1]9000", nullptr,
                    "--host [::1]9000: after \"]\" only \":PORT\" may follow, not \"9000\""},
        AddressCase{"empty_brackets", "[]:9000", nullptr, "--host []:9000: no host name or address"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct InventoryMessageCase {
    const char* name;
    const char* text;
    // Starts with the line number, since the test puts the text before it together from the path
    // of its own folder.
    const char* message;  ///< after "inventory PATH line "
};

class InventoryFile : public RunPlanTest, public ::testing::WithParamInterface<InventoryMessageCase> {};

TEST_P(InventoryFile, NamesTheLineAndWhatIsWrongWithIt)
{
    const InventoryMessageCase& c = GetParam();
    write("devices.txt", c.text);
    // Without --host, the inventory is the only source of devices, so the refusal can come from
    // nowhere else.
    CliOptions options = upload(std::nullopt);
    options.hostsFile = path("devices.txt");
    const PlanOutcome outcome = planRun(options, settings(), Language::English);
    ASSERT_FALSE(outcome.plan);
    // The path appears as it was given in hostsFile, and its folder name is new in each run, so
    // this part cannot stand in the table.
    EXPECT_EQ(platform::Utf16ToUtf8(outcome.problem),
              "inventory " + path("devices.txt") + " line " + c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InventoryFile,
    ::testing::Values(
        InventoryMessageCase{"three_fields", "a\nb login extra\n",
                             "2: more than two fields; expected HOST[:PORT] [LOGIN]"},
        InventoryMessageCase{"port", "# x\n::1\n[::1]:65536\n", "3: the port 65536 is not from 1 to 65535"},
        InventoryMessageCase{"not_ipv6", "1:2:3\n",
                             "1: \"1:2:3\" is not an IPv6 address (with a port: "
                             "[ADDRESS]:PORT)"},
        InventoryMessageCase{
            "login", "a abcdefghijklmnopqrstuvwxyz0123456\n",
            "1: the login \"abcdefghijklmnopqrstuvwxyz0123456\" is longer than 31 characters or "
            "holds a control character"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct SettingsHostCase {
    const char* name;
    const char* ini;      ///< nullptr: no Larkspan.ini
    const char* address;  ///< the device planned, or nullptr
    const char* message;  ///< the whole message of a refused one
};

class SettingsHost : public RunPlanTest, public ::testing::WithParamInterface<SettingsHostCase> {};

TEST_P(SettingsHost, IsTheOnlyDeviceWithoutHostOptionsAndNeverABuiltInOne)
{
    const SettingsHostCase& c = GetParam();
    if (c.ini != nullptr) {
        // Has to be written before settings() is called, because that call is what looks at the
        // folder.
        write("Larkspan.ini", c.ini);
    }
    const PlanOutcome outcome = planRun(upload(std::nullopt), settings(), Language::English);
    if (c.address != nullptr) {
        ASSERT_TRUE(outcome.plan) << platform::Utf16ToUtf8(outcome.problem);
        ASSERT_EQ(outcome.plan->devices.size(), 1u);
        EXPECT_EQ(outcome.plan->devices[0].address(), c.address);
        return;
    }
    ASSERT_FALSE(outcome.plan);
    EXPECT_EQ(platform::Utf16ToUtf8(outcome.problem), c.message);
    // Planning only reads: after a refusal the file must exist exactly when the test itself wrote
    // it, so a run without settings may not leave a default file behind.
    EXPECT_EQ(std::filesystem::exists(m_dir / "Larkspan.ini"), c.ini != nullptr)
        << "the run wrote a settings file";
}

// Shared by three cases: a missing file, a file without the key and a key without a value all
// count as having no device, and none falls back to a built-in address.
constexpr const char* kNoHost = "No device: give --host or --hosts (Larkspan.ini here names no IP_ADDR)";

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsHost,
    ::testing::Values(
        SettingsHostCase{"no_file", nullptr, nullptr, kNoHost},
        SettingsHostCase{"file_without_host", "LANG:en\r\nPORT:9000\r\n", nullptr, kNoHost},
        SettingsHostCase{"empty_host", "IP_ADDR:\r\nPORT:9000\r\n", nullptr, kNoHost},
        SettingsHostCase{"ipv4_host", "IP_ADDR:127.0.0.1\r\nPORT:9000\r\n", "127.0.0.1:9000", nullptr},
        SettingsHostCase{"ipv6_host", "IP_ADDR:::1\r\nPORT:9000\r\n", "[::1]:9000", nullptr},
        SettingsHostCase{"ipv6_host_in_brackets", "IP_ADDR:[::1]\r\nPORT:9000\r\n", "[::1]:9000", nullptr},
        SettingsHostCase{"host_with_port", "IP_ADDR:127.0.0.1:9000\r\nPORT:9000\r\n", nullptr,
                         "Larkspan.ini: IP_ADDR:127.0.0.1:9000 cannot be used: \"127.0.0.1:9000\" is not an "
                         "IPv6 address (with a port: [ADDRESS]:PORT); give --host or --hosts"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(RunPlanTest, RefusesAnEmptyUploadFileInBothLanguages)
{
    // The device is a valid one, so the size of the file is the only thing left to refuse.
    CliOptions options = upload("127.0.0.1:9000");
    options.file = path("empty.spic32");
    // Adding options.file makes both messages a std::string, which gives the two pairs the same
    // type, as a braced list in a range-for needs.
    for (const auto& [language, message] :
         {std::pair{Language::English,
                    "File is empty (0 bytes): " + options.file + "; nothing would be sent"},
          std::pair{Language::German,
                    "Datei ist leer (0 Byte): " + options.file + "; es würde nichts gesendet"}}) {
        const PlanOutcome outcome = planRun(options, settings(), language);
        ASSERT_FALSE(outcome.plan);
        EXPECT_EQ(platform::Utf16ToUtf8(outcome.problem), message);
    }
}

struct TargetCase {
    const char* name;
    const char16_t* pattern;
    const char* host;
    int port;
    const char16_t* target;
};

class DownloadTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(DownloadTarget, TakesEachDevicesHostAndPort)
{
    const TargetCase& c = GetParam();
    // Both sides are converted to UTF-8 so that a mismatch prints as readable text. The login is
    // only there to complete the DeviceTarget; no pattern uses it.
    EXPECT_EQ(platform::Utf16ToUtf8(targetFor(c.pattern, DeviceTarget{c.host, c.port, "qv410"})),
              platform::Utf16ToUtf8(c.target));
}

// Only the exact slots {host} and {port} are replaced, each time they occur. In "{{host}}" the
// inner slot becomes "a" and the outer braces stay, giving "{a}", while the unknown "{hos}" and
// the unclosed "{port" are kept as written. An IPv6 host goes in without brackets, so the pattern
// has to supply them.
INSTANTIATE_TEST_SUITE_P(
    Patterns, DownloadTarget,
    ::testing::Values(TargetCase{"host", u"backup-{host}.qvconf", "10.0.0.1", 9999,
                                 u"backup-10.0.0.1.qvconf"},
                      TargetCase{"every_occurrence", u"{host}/{port}-{host}-{port}.qvconf", "dev", 80,
                                 u"dev/80-dev-80.qvconf"},
                      TargetCase{"ipv6", u"[{host}]:{port}.qvconf", "::1", 9000, u"[::1]:9000.qvconf"},
                      TargetCase{"braces_around", u"{{host}}{hos}{port", "a", 1, u"{a}{hos}{port"},
                      TargetCase{"no_slot", u"fixed.qvconf", "a", 1, u"fixed.qvconf"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(RunPlanTest, DownloadTargetsAreAbsoluteAndClean)
{
    CliOptions options = upload("127.0.0.1:9000");
    options.command = Command::Download;
    // The folder "gone" is never created, so the planner has to drop "gone/.." from the text of
    // the path; looking it up on disk would fail.
    options.file = path("gone/.././/b-{host}-{port}.qvconf");
    const PlanOutcome outcome = planRun(options, settings(), Language::English);
    ASSERT_TRUE(outcome.plan) << platform::Utf16ToUtf8(outcome.problem);
    ASSERT_EQ(outcome.plan->files.size(), 1u);
    EXPECT_EQ(platform::Utf16ToUtf8(outcome.plan->files[0]), path("b-127.0.0.1-9000.qvconf"));
    // The argument keeps the text as typed, with its slots and dots; only the entry in files is
    // filled in and cleaned.
    EXPECT_EQ(platform::Utf16ToUtf8(outcome.plan->fileArgument), options.file);
}

TEST_F(RunPlanTest, RefusesAFolderAsDownloadTargetAndAMissingFolder)
{
    // An existing folder is refused because the target itself must be a file, with or without the
    // slash at the end. For missing/b.qvconf the message names the parent folder instead, as the
    // file need not exist yet but its folder must.
    std::filesystem::create_directory(m_dir / "folder");
    CliOptions options = upload("127.0.0.1:9000");
    options.command = Command::Download;
    // The last message is wrapped in std::string because nothing is added to it; as a plain
    // literal its pair would have another type than the others.
    for (const auto& [file, message] :
         {std::pair{path("folder") + "/", "Not a regular file: " + path("folder") + "/"},
          std::pair{path("folder"), "Not a regular file: " + path("folder")},
          std::pair{path("missing/b.qvconf"), "Folder not found or not writable: " + path("missing")},
          std::pair{std::string(), std::string("Folder not found or not writable: ")}}) {
        options.file = file;
        const PlanOutcome outcome = planRun(options, settings(), Language::English);
        ASSERT_FALSE(outcome.plan) << file;
        EXPECT_EQ(platform::Utf16ToUtf8(outcome.problem), message);
    }
}

}  // namespace
}  // namespace larkspan::cli
