// The run's JSON report in the shape both command-line tools share, pinned byte for byte (keys in order, four
// blanks a level, whole numbers without a point), valid against its schema, and written only as a whole.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "larkspan/cli/run_report.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "qv_version.h"
#include "tests/report_schema/schema_validator.h"

namespace larkspan::cli {
namespace {

// Copies the view into a string that the result can own. An empty view, which the successful
// devices pass as {}, gives an empty error text.
std::u16string deviceText(std::u16string_view text)
{
    return std::u16string(text);
}

// Fills one device's result with the login fixed to qv410. The start time, the file and its digest
// stay unset; a case that needs them sets them on the stored result afterwards, and a start time
// left unset appears as null in the report.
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

// Taken from the build's own header and spliced into each expected text, so a new version number
// needs no edit here.
const std::string kVersion = QV_VERSION;
// These digests are carried through the report and compared with nothing that is hashed here. Each
// one also stands literally in an expected text below, so the constant and that text have to
// change together.
const std::string kDigest = "20408ff12442cf3339b869d3c70c42ba0ace9ee79f523170e47958229aa310b1";
const std::string kOtherDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// 2026-03-01T08:15:30.250Z and ten seconds later
const RunTimes kTimes{std::chrono::system_clock::time_point(std::chrono::milliseconds(1772352930250)),
                      std::chrono::system_clock::time_point(std::chrono::milliseconds(1772352940250))};

// One run and the exact text its report must have. The name becomes part of the test's name, so it
// may hold letters, digits and underscores and has to be unique among the cases.
struct ReportCase {
    const char* name;
    RunPlan plan;
    FleetOutcome outcome;
    // Handed to buildReport as it is; the tests do not derive it from the outcome.
    int exitCode = 0;
    std::string text;
};

// Builds the report with the fixed pair of times, so that the text does not depend on the clock.
// Both the text tests and the file tests go through here, which is why they can share the same
// expected text.
nlohmann::json reportOf(const ReportCase& c)
{
    return buildReport(c.plan, c.outcome, c.exitCode, kTimes);
}

// Four devices, one for each ending: done, timed out, stopped while running, and still waiting
// when the run was interrupted.
ReportCase uploadWithEveryKindOfDevice()
{
    ReportCase c{"upload_ok_failed_stopped_not_started", {}, {}, 0, {}};
    c.plan.command = Command::Upload;
    c.plan.fileArgument = u"fw.spic32";
    // One entry for each of the four devices. The expected text shows this full path as the file's
    // name and not the shorter fileArgument; nothingStarted, which leaves the list empty, shows
    // the argument instead.
    c.plan.files.assign(4, u"/data/fw.spic32");
    c.plan.uploadDigest = FileDigest{300, kDigest};
    // The slots are optionals. The fourth one is left empty on purpose and is what makes the last
    // device not-started.
    c.outcome.results.resize(4);
    c.outcome.results[0] = result("127.0.0.1", 9000, true, {}, LinkFailure::None, 300, 3, 1.0);
    // quotes, line ends, a backslash, a control character, a tab and a device character beyond ASCII
    c.outcome.results[1] = result("::1", 9001, false, u"Fehler: \"Ger\u00e4t\"\r\nzu\\langsam\x01\t/\uff80",
                                  LinkFailure::TimedOut, 128, 1, 0.0004);
    // A stopped device counts as failed, and its error gains the prefix "interrupted: ". Seconds
    // are rounded to three places: 12.3456 becomes 12.346 here, and the 0.0004 of the device
    // before becomes a plain 0.
    c.outcome.results[2] = result("dev\xc3\xa4.lan", 65535, false, u"x", LinkFailure::Stopped, 0, 0, 12.3456);
    // The run starts at 30.250 s, so 5 ms later reads 30.255. The second device gets no start time
    // and covers the null.
    c.outcome.results[0]->started = kTimes.started + std::chrono::milliseconds(5);
    // 30.250 s plus 1.250 s gives 31.500; the trailing zeros must stay, since a time has three
    // decimals in the report.
    c.outcome.results[2]->started = kTimes.started + std::chrono::milliseconds(1250);
    // In the same order as the results. The fourth device has no result to take its host, port and
    // login from, so these can come from the plan alone.
    c.plan.devices = {{"127.0.0.1", 9000, "qv410"}, {"::1", 9001, "qv410"}, {"dev\xc3\xa4.lan", 65535, "qv410"},
                      {"10.0.0.4", 9004, "tech\xc3\xa4"}};
    // Sets the flag at the top level of the report. The count named interrupted inside counts
    // stays 0 all the same, because the stopped device is counted under failed.
    c.outcome.interrupted = true;
    c.exitCode = 130;
    c.text =
        "{\n"
        "    \"command\": \"upload\",\n"
        "    \"counts\": {\n"
        "        \"failed\": 2,\n"
        "        \"interrupted\": 0,\n"
        "        \"not_started\": 1,\n"
        "        \"ok\": 1,\n"
        "        \"total\": 4\n"
        "    },\n"
        "    \"devices\": [\n"
        "        {\n"
        "            \"bytes\": 300,\n"
        "            \"cause\": \"\",\n"
        "            \"error\": \"\",\n"
        "            \"id\": {\n"
        "                \"host\": \"127.0.0.1\",\n"
        "                \"port\": 9000\n"
        "            },\n"
        "            \"login\": \"qv410\",\n"
        "            \"pages\": 3,\n"
        "            \"result\": \"ok\",\n"
        "            \"seconds\": 1,\n"
        "            \"started\": \"2026-03-01T08:15:30.255Z\"\n"
        "        },\n"
        "        {\n"
        "            \"bytes\": 128,\n"
        "            \"cause\": \"timeout\",\n"
        "            \"error\": \"Fehler: \\\"Ger\xc3\xa4t\\\"\\r\\nzu\\\\langsam\\u0001\\t/\xef\xbe\x80\",\n"
        "            \"id\": {\n"
        "                \"host\": \"::1\",\n"
        "                \"port\": 9001\n"
        "            },\n"
        "            \"login\": \"qv410\",\n"
        "            \"pages\": 1,\n"
        "            \"result\": \"failed\",\n"
        "            \"seconds\": 0,\n"
        "            \"started\": null\n"
        "        },\n"
        "        {\n"
        "            \"bytes\": 0,\n"
        "            \"cause\": \"stopped\",\n"
        "            \"error\": \"interrupted: x\",\n"
        "            \"id\": {\n"
        "                \"host\": \"dev\xc3\xa4.lan\",\n"
        "                \"port\": 65535\n"
        "            },\n"
        "            \"login\": \"qv410\",\n"
        "            \"pages\": 0,\n"
        "            \"result\": \"failed\",\n"
        "            \"seconds\": 12.346,\n"
        "            \"started\": \"2026-03-01T08:15:31.500Z\"\n"
        "        },\n"
        "        {\n"
        "            \"bytes\": 0,\n"
        "            \"cause\": \"\",\n"
        "            \"error\": \"\",\n"
        "            \"id\": {\n"
        "                \"host\": \"10.0.0.4\",\n"
        "                \"port\": 9004\n"
        "            },\n"
        "            \"login\": \"tech\xc3\xa4\",\n"
        "            \"pages\": 0,\n"
        "            \"result\": \"not-started\",\n"
        "            \"seconds\": 0,\n"
        "            \"started\": null\n"
        "        }\n"
        "    ],\n"
        "    \"ended\": \"2026-03-01T08:15:40.250Z\",\n"
        "    \"exit_code\": 130,\n"
        "    \"file\": {\n"
        "        \"name\": \"/data/fw.spic32\",\n"
        "        \"sha256\": \"20408ff12442cf3339b869d3c70c42ba0ace9ee79f523170e47958229aa310b1\",\n"
        "        \"size\": 300\n"
        "    },\n"
        "    \"interrupted\": true,\n"
        "    \"schema\": 1,\n"
        "    \"started\": \"2026-03-01T08:15:30.250Z\",\n"
        "    \"tool\": \"larkspan-cli\",\n"
        "    \"version\": \"" +
        kVersion +
        "\"\n"
        "}\n";
    return c;
}

// A download in which one device ended well and one lost its connection. The plan's device list
// stays empty, as both slots hold a result that names its own device.
ReportCase downloadWithTargets()
{
    ReportCase c{"download_names_the_files_of_devices_that_ended_ok", {}, {}, 0, {}};
    c.plan.command = Command::Download;
    // The pattern appears unfilled as the name of the top-level file. That object has neither
    // digest nor size here, because a download has no single file to describe.
    c.plan.fileArgument = u"b-{host}.qvconf";
    c.plan.files = {u"/d/b-a.qvconf", u"/d/b-b.qvconf"};
    c.outcome.results.resize(2);
    // A large whole number of seconds must come out as 100000, with neither a point nor an
    // exponent.
    c.outcome.results[0] = result("a", 1, true, {}, LinkFailure::None, 4096, 32, 100000.0);
    c.outcome.results[0]->file = deviceText(u"/d/b-a.qvconf");
    c.outcome.results[0]->fileDigest = FileDigest{4096, kOtherDigest};
    c.outcome.results[1] = result("b", 2, false, u"closed", LinkFailure::ClosedByDevice, 10, 0, 2.5);
    // Set although the device failed: the expected text has no file entry for this device, which
    // shows that the report decides by the result and not by whether a name is present.
    c.outcome.results[1]->file = deviceText(u"/d/b-b.qvconf");
    c.exitCode = 1;
    c.text =
        "{\n"
        "    \"command\": \"download\",\n"
        "    \"counts\": {\n"
        "        \"failed\": 1,\n"
        "        \"interrupted\": 0,\n"
        "        \"not_started\": 0,\n"
        "        \"ok\": 1,\n"
        "        \"total\": 2\n"
        "    },\n"
        "    \"devices\": [\n"
        "        {\n"
        "            \"bytes\": 4096,\n"
        "            \"cause\": \"\",\n"
        "            \"error\": \"\",\n"
        "            \"file\": {\n"
        "                \"name\": \"/d/b-a.qvconf\",\n"
        "                \"sha256\": \"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\",\n"
        "                \"size\": 4096\n"
        "            },\n"
        "            \"id\": {\n"
        "                \"host\": \"a\",\n"
        "                \"port\": 1\n"
        "            },\n"
        "            \"login\": \"qv410\",\n"
        "            \"pages\": 32,\n"
        "            \"result\": \"ok\",\n"
        "            \"seconds\": 100000,\n"
        "            \"started\": null\n"
        "        },\n"
        "        {\n"
        "            \"bytes\": 10,\n"
        "            \"cause\": \"closed\",\n"
        "            \"error\": \"closed\",\n"
        "            \"id\": {\n"
        "                \"host\": \"b\",\n"
        "                \"port\": 2\n"
        "            },\n"
        "            \"login\": \"qv410\",\n"
        "            \"pages\": 0,\n"
        "            \"result\": \"failed\",\n"
        "            \"seconds\": 2.5,\n"
        "            \"started\": null\n"
        "        }\n"
        "    ],\n"
        "    \"ended\": \"2026-03-01T08:15:40.250Z\",\n"
        "    \"exit_code\": 1,\n"
        "    \"file\": {\n"
        "        \"name\": \"b-{host}.qvconf\"\n"
        "    },\n"
        "    \"interrupted\": false,\n"
        "    \"schema\": 1,\n"
        "    \"started\": \"2026-03-01T08:15:30.250Z\",\n"
        "    \"tool\": \"larkspan-cli\",\n"
        "    \"version\": \"" +
        kVersion +
        "\"\n"
        "}\n";
    return c;
}

// A run interrupted before its first device: both slots are empty, so the report is built from the
// plan alone. The plan has no digest either, which leaves the top-level file with just its name.
ReportCase nothingStarted()
{
    ReportCase c{"no_device_started", {}, {}, 0, {}};
    c.plan.command = Command::Upload;
    c.plan.fileArgument = u"fw.spic32";
    c.plan.devices = {{"a", 1, "qv410"}, {"b", 2, "qv410"}};
    // The slots must exist even though nothing ran; their number matches the two planned devices,
    // and both are counted as not_started.
    c.outcome.results.resize(2);
    c.outcome.interrupted = true;
    c.exitCode = 130;
    c.text =
        "{\n"
        "    \"command\": \"upload\",\n"
        "    \"counts\": {\n"
        "        \"failed\": 0,\n"
        "        \"interrupted\": 0,\n"
        "        \"not_started\": 2,\n"
        "        \"ok\": 0,\n"
        "        \"total\": 2\n"
        "    },\n"
        "    \"devices\": [\n"
        "        {\n"
        "            \"bytes\": 0,\n"
        "            \"cause\": \"\",\n"
        "            \"error\": \"\",\n"
        "            \"id\": {\n"
        "                \"host\": \"a\",\n"
        "                \"port\": 1\n"
        "            },\n"
        "            \"login\": \"qv410\",\n"
        "            \"pages\": 0,\n"
        "            \"result\": \"not-started\",\n"
        "            \"seconds\": 0,\n"
        "            \"started\": null\n"
        "        },\n"
        "        {\n"
        "            \"bytes\": 0,\n"
        "            \"cause\": \"\",\n"
        "            \"error\": \"\",\n"
        "            \"id\": {\n"
        "                \"host\": \"b\",\n"
        "                \"port\": 2\n"
        "            },\n"
        "            \"login\": \"qv410\",\n"
        "            \"pages\": 0,\n"
        "            \"result\": \"not-started\",\n"
        "            \"seconds\": 0,\n"
        "            \"started\": null\n"
        "        }\n"
        "    ],\n"
        "    \"ended\": \"2026-03-01T08:15:40.250Z\",\n"
        "    \"exit_code\": 130,\n"
        "    \"file\": {\n"
        "        \"name\": \"fw.spic32\"\n"
        "    },\n"
        "    \"interrupted\": true,\n"
        "    \"schema\": 1,\n"
        "    \"started\": \"2026-03-01T08:15:30.250Z\",\n"
        "    \"tool\": \"larkspan-cli\",\n"
        "    \"version\": \"" +
        kVersion +
        "\"\n"
        "}\n";
    return c;
}

class ReportText : public ::testing::TestWithParam<ReportCase> {};

// Two independent checks on the same JSON value. The text comparison catches a changed byte, and
// the schema check catches an expected text that was pinned in a form the schema does not allow.
// An empty fault text means that the report is valid.
TEST_P(ReportText, IsPinnedByteForByteAndFitsTheSchema)
{
    const ReportCase& c = GetParam();
    const nlohmann::json report = reportOf(c);
    EXPECT_EQ(reportText(report), c.text);
    EXPECT_EQ(report_schema::FaultText(report_schema::ValidateReport(report)), "");
}

// The case's name is used as the suffix of the test's name, so a failure says which run it was.
INSTANTIATE_TEST_SUITE_P(Runs, ReportText,
                         ::testing::Values(uploadWithEveryKindOfDevice(), downloadWithTargets(),
                                           nothingStarted()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

/// A folder of the test's own, removed afterwards.
class ReportFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the six X characters.
        char pattern[] = "/tmp/larkspan-report-test.XXXXXX";
        // A fatal failure in SetUp keeps the test's body from running, so no test works in a
        // folder that was not created.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // With an error code, remove_all reports a failure there and throws nothing out of the
        // tear-down.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::u16string path(const char* name) const { return platform::Utf8ToUtf16((m_dir / name).string()); }

    std::filesystem::path m_dir;
};

// Shows that the old content is gone completely and that writing leaves one file in the folder.
TEST_F(ReportFile, ReplacesAnOlderReportWithTheWholeText)
{
    const ReportCase c = downloadWithTargets();
    // Puts a shorter, unrelated text in place first. If the new report were appended to it, the
    // byte comparison below would fail.
    ASSERT_EQ(platform::WriteWholeFile((m_dir / "run.json").string(), "an older report"),
              platform::FileError::None);
    ASSERT_TRUE(writeReport(path("run.json"), reportOf(c)));
    const platform::FileContents written = platform::ReadWholeFile((m_dir / "run.json").string(), 1 << 20);
    EXPECT_EQ(written.error, platform::FileError::None);
    EXPECT_EQ(written.bytes, c.text);
    // Counts the folder's entries: run.json must be the only one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1)
        << "a temporary file was left";
}

// Covers two targets that cannot become a file: a name already taken by a folder, and a name in a
// folder that does not exist. The second shows that writeReport does not create missing folders.
TEST_F(ReportFile, FailsWhereNoFileCanBeWritten)
{
    const ReportCase c = nothingStarted();
    std::filesystem::create_directory(m_dir / "folder");
    EXPECT_FALSE(writeReport(path("folder"), reportOf(c)));
    // A failed write must leave what it found, so the folder may not have been removed to make
    // room for the report.
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "folder"));
    EXPECT_FALSE(writeReport(path("missing/run.json"), reportOf(c)));
}

}  // namespace
}  // namespace larkspan::cli
