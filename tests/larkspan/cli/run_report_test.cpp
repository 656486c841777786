// The run's JSON report: the same file, byte for byte, that scripts have always read (keys in order, four
// blanks a level, whole numbers without a point), and written only as a whole.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "larkspan/cli/run_report.h"
#include "platform/files.h"
#include "platform/text.h"
#include "qv_version.h"

namespace larkspan::cli {
namespace {

std::u16string deviceText(std::u16string_view text)
{
    return std::u16string(text);
}

DeviceResult result(const char* host, int port, bool ok, std::u16string_view error, LinkFailure cause,
                    size_t bytes, int pages, double seconds)
{
    DeviceResult r;
    r.device = {host, port, "qv410"};
    r.ok = ok;
    r.error = deviceText(error);
    r.cause = cause;
    r.bytes = bytes;
    r.pages = pages;
    r.seconds = seconds;
    return r;
}

const std::string kVersion = QV_VERSION;

struct ReportCase {
    const char* name;
    RunPlan plan;
    FleetOutcome outcome;
    std::string text;
};

ReportCase uploadWithEveryKindOfDevice()
{
    ReportCase c{"upload_ok_failed_stopped_not_started", {}, {}, {}};
    c.plan.command = Command::Upload;
    c.plan.fileArgument = u"fw.spic32";
    c.plan.files.assign(4, u"/data/fw.spic32");
    c.plan.uploadDigest = FileDigest{300, "ab12"};
    c.outcome.results.resize(4);
    c.outcome.results[0] = result("127.0.0.1", 9000, true, {}, LinkFailure::None, 300, 3, 1.0);
    // quotes, line ends, a backslash, a control character, a tab and a device character beyond ASCII
    c.outcome.results[1] = result("::1", 9001, false, u"Fehler: \"Ger\u00e4t\"\r\nzu\\langsam\x01\t/\uff80",
                                  LinkFailure::TimedOut, 128, 1, 0.0004);
    c.outcome.results[2] = result("dev\xc3\xa4.lan", 65535, false, u"x", LinkFailure::Stopped, 0, 0, 12.3456);
    c.outcome.interrupted = true;
    c.text =
        "{\n"
        "    \"command\": \"upload\",\n"
        "    \"devices\": [\n"
        "        {\n"
        "            \"bytes\": 300,\n"
        "            \"cause\": \"\",\n"
        "            \"error\": \"\",\n"
        "            \"host\": \"127.0.0.1\",\n"
        "            \"login\": \"qv410\",\n"
        "            \"pages\": 3,\n"
        "            \"port\": 9000,\n"
        "            \"result\": \"ok\",\n"
        "            \"seconds\": 1\n"
        "        },\n"
        "        {\n"
        "            \"bytes\": 128,\n"
        "            \"cause\": \"timeout\",\n"
        "            \"error\": \"Fehler: \\\"Ger\xc3\xa4t\\\"\\r\\nzu\\\\langsam\\u0001\\t/\xef\xbe\x80\",\n"
        "            \"host\": \"::1\",\n"
        "            \"login\": \"qv410\",\n"
        "            \"pages\": 1,\n"
        "            \"port\": 9001,\n"
        "            \"result\": \"failed\",\n"
        "            \"seconds\": 0\n"
        "        },\n"
        "        {\n"
        "            \"bytes\": 0,\n"
        "            \"cause\": \"stopped\",\n"
        "            \"error\": \"x\",\n"
        "            \"host\": \"dev\xc3\xa4.lan\",\n"
        "            \"login\": \"qv410\",\n"
        "            \"pages\": 0,\n"
        "            \"port\": 65535,\n"
        "            \"result\": \"failed\",\n"
        "            \"seconds\": 12.346\n"
        "        }\n"
        "    ],\n"
        "    \"failed\": 2,\n"
        "    \"file\": {\n"
        "        \"path\": \"/data/fw.spic32\",\n"
        "        \"sha256\": \"ab12\",\n"
        "        \"size\": 300\n"
        "    },\n"
        "    \"interrupted\": true,\n"
        "    \"notStarted\": 1,\n"
        "    \"ok\": 1,\n"
        "    \"tool\": \"larkspan-cli\",\n"
        "    \"version\": \"" +
        kVersion +
        "\"\n"
        "}\n";
    return c;
}

ReportCase downloadWithTargets()
{
    ReportCase c{"download_names_the_files_of_devices_that_ended_ok", {}, {}, {}};
    c.plan.command = Command::Download;
    c.plan.fileArgument = u"b-{host}.qvconf";
    c.plan.files = {u"/d/b-a.qvconf", u"/d/b-b.qvconf"};
    c.outcome.results.resize(2);
    c.outcome.results[0] = result("a", 1, true, {}, LinkFailure::None, 4096, 32, 100000.0);
    c.outcome.results[0]->file = deviceText(u"/d/b-a.qvconf");
    c.outcome.results[0]->fileDigest = FileDigest{4096, "ff00"};
    c.outcome.results[1] = result("b", 2, false, u"closed", LinkFailure::ClosedByDevice, 10, 0, 2.5);
    c.outcome.results[1]->file = deviceText(u"/d/b-b.qvconf");
    c.text =
        "{\n"
        "    \"command\": \"download\",\n"
        "    \"devices\": [\n"
        "        {\n"
        "            \"bytes\": 4096,\n"
        "            \"cause\": \"\",\n"
        "            \"error\": \"\",\n"
        "            \"file\": {\n"
        "                \"path\": \"/d/b-a.qvconf\",\n"
        "                \"sha256\": \"ff00\",\n"
        "                \"size\": 4096\n"
        "            },\n"
        "            \"host\": \"a\",\n"
        "            \"login\": \"qv410\",\n"
        "            \"pages\": 32,\n"
        "            \"port\": 1,\n"
        "            \"result\": \"ok\",\n"
        "            \"seconds\": 100000\n"
        "        },\n"
        "        {\n"
        "            \"bytes\": 10,\n"
        "            \"cause\": \"closed\",\n"
        "            \"error\": \"closed\",\n"
        "            \"host\": \"b\",\n"
        "            \"login\": \"qv410\",\n"
        "            \"pages\": 0,\n"
        "            \"port\": 2,\n"
        "            \"result\": \"failed\",\n"
        "            \"seconds\": 2.5\n"
        "        }\n"
        "    ],\n"
        "    \"failed\": 1,\n"
        "    \"file\": {\n"
        "        \"path\": \"b-{host}.qvconf\"\n"
        "    },\n"
        "    \"interrupted\": false,\n"
        "    \"notStarted\": 0,\n"
        "    \"ok\": 1,\n"
        "    \"tool\": \"larkspan-cli\",\n"
        "    \"version\": \"" +
        kVersion +
        "\"\n"
        "}\n";
    return c;
}

ReportCase nothingStarted()
{
    ReportCase c{"no_device_started", {}, {}, {}};
    c.plan.command = Command::Upload;
    c.plan.fileArgument = u"fw.spic32";
    c.outcome.results.resize(2);
    c.text =
        "{\n"
        "    \"command\": \"upload\",\n"
        "    \"devices\": [\n"
        "    ],\n"
        "    \"failed\": 0,\n"
        "    \"file\": {\n"
        "        \"path\": \"fw.spic32\"\n"
        "    },\n"
        "    \"interrupted\": false,\n"
        "    \"notStarted\": 2,\n"
        "    \"ok\": 0,\n"
        "    \"tool\": \"larkspan-cli\",\n"
        "    \"version\": \"" +
        kVersion +
        "\"\n"
        "}\n";
    return c;
}

class ReportText : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportText, IsTheFileScriptsHaveAlwaysRead)
{
    const ReportCase& c = GetParam();
    EXPECT_EQ(reportText(buildReport(c.plan, c.outcome)), c.text);
}

INSTANTIATE_TEST_SUITE_P(Runs, ReportText,
                         ::testing::Values(uploadWithEveryKindOfDevice(), downloadWithTargets(),
                                           nothingStarted()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

/// A folder of the test's own, removed afterwards.
class ReportFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/larkspan-report-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::u16string path(const char* name) const { return platform::Utf8ToUtf16((m_dir / name).string()); }

    std::filesystem::path m_dir;
};

TEST_F(ReportFile, ReplacesAnOlderReportWithTheWholeText)
{
    const ReportCase c = downloadWithTargets();
    ASSERT_EQ(platform::WriteWholeFile((m_dir / "run.json").string(), "an older report"),
              platform::FileError::None);
    ASSERT_TRUE(writeReport(path("run.json"), buildReport(c.plan, c.outcome)));
    const platform::FileContents written = platform::ReadWholeFile((m_dir / "run.json").string(), 1 << 20);
    EXPECT_EQ(written.error, platform::FileError::None);
    EXPECT_EQ(written.bytes, c.text);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1)
        << "a temporary file was left";
}

TEST_F(ReportFile, FailsWhereNoFileCanBeWritten)
{
    const ReportCase c = nothingStarted();
    std::filesystem::create_directory(m_dir / "folder");
    EXPECT_FALSE(writeReport(path("folder"), buildReport(c.plan, c.outcome)));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "folder"));
    EXPECT_FALSE(writeReport(path("missing/run.json"), buildReport(c.plan, c.outcome)));
}

}  // namespace
}  // namespace larkspan::cli
