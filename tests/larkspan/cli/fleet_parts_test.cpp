// larkspan-cli's fleet parts on plain values: shard reports joined into one, the jobs an open-file limit
// allows, the shard form, the trace's lines.
#include <gtest/gtest.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include "larkspan/cli/cli_options.h"
#include "larkspan/cli/file_limit.h"
#include "larkspan/cli/report_merge.h"
#include "larkspan/cli/trace_stream.h"

namespace larkspan::cli {
namespace {

using nlohmann::json;

// Builds a report as one shard of an upload would leave it. The counts are passed in and not taken
// from devices, so a caller has to keep the two in step; exit_code follows from failed, and total
// is ok plus failed.
json shard(const char* shardName, std::vector<json> devices, int ok, int failed, bool interrupted = false)
{
    return {{"schema", 1},
            {"tool", "larkspan-cli"},
            {"version", "1"},
            {"command", "upload"},
            {"exit_code", failed > 0 ? 1 : 0},
            {"file", {{"name", "f"}, {"sha256", "ab"}}},
            {"devices", std::move(devices)},
            {"counts", {{"ok", ok}, {"failed", failed}, {"not_started", 0}, {"total", ok + failed}}},
            {"interrupted", interrupted},
            {"shard", shardName}};
}

json device(int port, const char* result)
{
    return {{"id", {{"host", "127.0.0.1"}, {"port", port}}}, {"result", result}};
}

// The first report holds ports 1 and 3, the second port 2. Devices are joined report by report,
// not sorted, so port 2 ends up at index 2. The counts add up to 1 + 1 ok and 1 failed. The
// failure comes from the first report and the interruption from the second, so each must survive
// the join from either side.
TEST(ReportMerge, JoinsDevicesAddsCountsAndKeepsAnInterruption)
{
    const MergeOutcome merged = mergeReports(
        {{u"a.json", shard("1/2", {device(1, "ok"), device(3, "failed")}, 1, 1)},
         {u"b.json", shard("2/2", {device(2, "ok")}, 1, 0, true)}},
        Language::English);
    // The problem is UTF-16, and copying it unit by unit into a narrow string is enough for the
    // ASCII text of an English message.
    ASSERT_TRUE(merged.report) << std::string(merged.problem.begin(), merged.problem.end());
    const json& report = *merged.report;
    ASSERT_EQ(report["devices"].size(), 3u);
    EXPECT_EQ(report["devices"][2]["id"]["port"], 2);
    EXPECT_EQ(report["counts"]["ok"], 2);
    EXPECT_EQ(report["counts"]["failed"], 1);
    EXPECT_EQ(report["counts"]["not_started"], 0);
    EXPECT_EQ(report["counts"]["total"], 3);
    EXPECT_EQ(report["exit_code"], 1);
    EXPECT_EQ(report["interrupted"], true);
    EXPECT_FALSE(report.contains("shard"));
}

struct RefusedCase {
    const char* name;
    // Takes the place of b.json; a.json is the same valid shard in every case, so the message has
    // to name b.json.
    json second;
    const char* problem;
};

class ReportMergeRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(ReportMergeRefuses, ReportsThatAreNotShardsOfOneRun)
{
    const MergeOutcome merged = mergeReports(
        {{u"a.json", shard("1/2", {device(1, "ok")}, 1, 0)}, {u"b.json", GetParam().second}}, Language::English);
    EXPECT_FALSE(merged.report);
    // Widens the expected text character by character, which is right only while the messages in
    // the table are ASCII.
    EXPECT_EQ(merged.problem, std::u16string(GetParam().problem, GetParam().problem + std::strlen(GetParam().problem)));
}

// Works on its own copy, so each refused report differs from a valid shard in just the one key.
json withKey(json report, const char* key, json value)
{
    report[key] = std::move(value);
    return report;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportMergeRefuses,
    ::testing::Values(
        RefusedCase{"not_json", json(), "b.json: not a readable larkspan-cli report"},
        RefusedCase{"other_tool", withKey(shard("2/2", {}, 0, 0), "tool", "corlette-cli"),
                    "b.json: not a readable larkspan-cli report"},
        RefusedCase{"other_file", withKey(shard("2/2", {}, 0, 0), "file", {{"sha256", "cd"}}),
                    "b.json: a different run (its file differs from the first report's)"},
        RefusedCase{"other_command", withKey(shard("2/2", {}, 0, 0), "command", "download"),
                    "b.json: a different run (its command differs from the first report's)"},
        RefusedCase{"device_twice", shard("2/2", {device(1, "ok")}, 1, 0),
                    "b.json: the device 127.0.0.1:1 is already in another report"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FileLimit, AllowsTheJobsThatFitBesideWhatTheProcessHolds)
{
    struct Case {
        int jobs;
        platform::OpenFileLimit limit;
        int allowed;
    };
    // The expected values follow min(jobs, (limit - 16) / 2), rounded down and not below 0: a
    // limit of 256 gives 240 / 2 = 120, 20 gives 2, 18 gives 1, and 17 gives 0. With the first
    // member false the zeros are not taken as a limit, and all 256 jobs are allowed.
    for (const Case& c : {Case{256, {false, 0, 0}, 256}, Case{256, {true, 1024, 1024}, 256},
                          Case{256, {true, 256, 256}, 120}, Case{4, {true, 20, 20}, 2},
                          Case{4, {true, 17, 17}, 0}, Case{4, {true, 12, 12}, 0}, Case{1, {true, 18, 18}, 1}}) {
        EXPECT_EQ(jobsWithin(c.jobs, c.limit), c.allowed) << c.jobs << " jobs, limit " << c.limit.soft;
    }
}

TEST(ShardForm, TakesKOfNOnly)
{
    EXPECT_EQ(parseShard("2/4")->index, 2);
    EXPECT_EQ(parseShard("2/4")->count, 4);
    EXPECT_EQ(parseShard("1/1")->count, 1);
    // The index runs from 1 to the count, and signs, blanks or a third part are refused. The last
    // text has an index equal to its count and is still refused, so the size of the numbers is
    // bounded too.
    for (const char* bad : {"0/2", "3/2", "2", "/2", "2/", "a/b", "1/2/3", "-1/2", "1 /2", "9999999/9999999"}) {
        EXPECT_FALSE(parseShard(bad)) << bad;
    }
}

TEST(TraceLine, MasksEveryCopyOfThePasswordAndShowsControlCharacters)
{
    // One password in two encodings: the é is C3 A9 in UTF-8 and the single byte E9 in Latin-1.
    const std::vector<std::string> secrets{"Pw\xC3\xA9", "Pw\xE9"};
    // Each copy turns into three asterisks whatever its length, so two copies side by side give
    // six.
    EXPECT_EQ(TraceStream::shownLine("LOGIN:tech/Pw\xC3\xA9 and Pw\xE9Pw\xE9", secrets),
              "LOGIN:tech/*** and ******");
    EXPECT_EQ(TraceStream::shownLine("a\x1b[2Jb\x7f", secrets), "a\\x1b[2Jb\\x7f");
}

TEST(TraceLine, WireBytesInHexMaskThePasswordInEitherForm)
{
    // Unlike shownLine, the hex form masks byte for byte: 2A is an asterisk, the three-byte form
    // gives three of them and the UTF-8 form four, so the byte count in the heading still agrees
    // with the dump.
    const std::vector<std::string> secrets{"Pw\xC3\xA9", "Pw\xE9"};
    struct Case {
        bool sent;
        std::string bytes;
        std::string shown;
    };
    std::string fullLine;
    // Every byte brings its own leading blank, which is why the expected text below puts only
    // three blanks before fullLine to reach the indent of four.
    for (int i = 0; i < 32; ++i) {
        fullLine += " 41";
    }
    const std::vector<Case> cases = {
        {true, "t/Pw\xE9", "-> 5 bytes\n    74 2F 2A 2A 2A"},          // as the device's code page sends it
        {true, "t/Pw\xC3\xA9", "-> 6 bytes\n    74 2F 2A 2A 2A 2A"},  // as typed (UTF-8)
        {false, "\r", "<- 1 byte\n    0D"},
        {false, std::string(33, 'A'), "<- 33 bytes\n   " + fullLine + "\n    41"},  // 32 bytes a line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WireHexTrace::shownBytes(c.sent, c.bytes, secrets), c.shown) << c.shown;
    }
}

}  // namespace
}  // namespace larkspan::cli
