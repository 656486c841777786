// Pieces of corlette-cli that carry the program's exact output: numbers in the report, the progress line, the
// paths and numbers it accepts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/text/json_text.h"
#include "corlette/cli/path_checks.h"
#include "corlette/cli/progress_display.h"
#include "corlette/cli/run_report.h"
#include "corlette/cli/station_log.h"
#include "corlette/cli/wire_trace.h"
#include "corlette/cli/text_parsing.h"
#include "platform/text/text.h"

namespace {

using namespace corlette::cli;

// These tests check the functions that shape the program's text and its accepted input: numbers,
// times, progress lines, trace lines, log lines and paths. Each test calls them directly in its
// own process, with no device and no started program, and compares the result with an exact
// literal. Most cases sit in a table of a local struct that a loop walks through, with a label or
// the input added to some failure messages. The tests share no state and can run in any order. The
// path test also depends on the machine: it needs a POSIX system with /tmp and /dev/null and a
// readable working folder.
TEST(CliPartsTest, ReportNumbersKeepTheirForm)
{
    struct Case {
        double value;
        const char* text;
    };
    // The expected digits are the fewest that read back as the same double, in whichever form is
    // shorter. A tie goes to the plain form: "0.00012345" and "1.2345e-04" both have 10
    // characters. Whole numbers up to 2^53 stay plain even where the exponent is shorter, as 1e15
    // shows. Above that, the shorter form wins again. 12345678901234567 lies between two doubles,
    // because their spacing there is 2, and becomes the even neighbour ending in 568. Negative
    // zero loses its sign.
    const std::vector<Case> cases = {
        {0.0, "0"},
        {-0.0, "0"},
        {8.0, "8"},
        {12.345, "12.345"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {0.001, "0.001"},
        {0.0001, "1e-04"},  // the exponent form is shorter
        {0.00012345, "0.00012345"},
        {1e-05, "1e-05"},
        {5e-07, "5e-07"},
        {123456.789, "123456.789"},
        {1000000.5, "1000000.5"},
        {-2.5, "-2.5"},
        {1e15, "1000000000000000"},
        {9007199254740992.0, "9007199254740992"},  // 2^53: the last whole number written as one
        {1e16, "1e+16"},
        {12345678901234567.0, "12345678901234568"},
        {1e21, "1e+21"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::JsonNumber(c.value), c.text) << c.text;
    }
}

// The input is milliseconds since 1970 in UTC, so the expected texts do not depend on the time
// zone of the machine.
TEST(CliPartsTest, StartTimeIsUtcWithMilliseconds)
{
    using namespace std::chrono;
    // The last two rows lie 86,400,002 ms apart: one full day for 29 February 2000, and 2 ms to
    // step from .999 over midnight to .001. A calendar without that leap day would be a day off in
    // the last row. The fractions .000 and .001 also pin the padding to three digits.
    const struct {
        long long milliseconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1772352930250, "2026-03-01T08:15:30.250Z"},
        {951782399999, "2000-02-28T23:59:59.999Z"},
        {951868800001, "2000-03-01T00:00:00.001Z"},  // after a leap day
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsoUtcText(system_clock::time_point(milliseconds(c.milliseconds))), c.text);
    }
}

// A part of the line that is not known is left out with its separator, not shown as zero or as a
// dash.
TEST(CliPartsTest, ProgressLineShowsWhatIsKnown)
{
    // In this table -1 stands for an unknown percentage or remaining time, and a rate of 0 leaves
    // out the rate.
    struct Case {
        const char* what;
        bool transferring;
        int percent;
        long long bytes;
        double bytesPerSecond;
        double secondsLeft;
        bool done;
        std::u16string line;
    };
    // Sizes use steps of 1024 and one decimal: 3 MiB and 100 KiB are 3.098 MiB, shown as 3.1, and
    // 100 bytes/s are 0.098 KiB/s, shown as 0.1. Remaining time is rounded to whole seconds: 2.4
    // gives 0:02, and 754.5 gives 755 s, which is 12:35. The "done" row has all its numbers set
    // and still shows none of them.
    const std::vector<Case> cases = {
        {"waiting", false, -1, 0, 0, -1, false, u"ttyUSB0  searching for device"},
        {"loading", true, 42, 16384, 8192, 2.4, false,
         u"ttyUSB0  searching for device  42%  16.0 KiB  8.0 KiB/s  0:02 left"},
        {"readout, size unknown", true, -1, 3 * 1024 * 1024 + 100 * 1024, 0, -1, false,
         u"ttyUSB0  searching for device  3.1 MiB"},
        {"long", true, 5, 1024, 100, 754.5, false,
         u"ttyUSB0  searching for device  5%  1.0 KiB  0.1 KiB/s  12:35 left"},
        {"done", true, 100, 1024, 100, 0, true, u"ttyUSB0  searching for device"},
    };
    for (const Case& c : cases) {
        PortProgress port;
        port.port = u"ttyUSB0";
        port.status = u"searching for device";
        port.transferring = c.transferring;
        port.percent = c.percent;
        port.bytes = c.bytes;
        port.bytesPerSecond = c.bytesPerSecond;
        port.secondsLeft = c.secondsLeft;
        port.done = c.done;
        EXPECT_EQ(ProgressLine(port), c.line) << c.what;
    }
}

// The trace's view of one message: escapes for what is not printable, the first two lines of a long reply,
// its length always; at level 2 its bytes in hex, 32 a line.
TEST(CliPartsTest, TraceShowsAMessageReadably)
{
    // The direction decides the arrow: "->" for bytes sent to the device, "<-" for bytes that came
    // from it.
    struct Case {
        const char* what;
        bool sent;
        std::string bytes;
        int level;
        std::string line;
    };
    // The line break at the start does not count as a line of its own, so the two lines shown are
    // "Bootloader:" and "Hersteller: ...". The cut falls before the second line's LF, which is why
    // the expected text still ends in \r. The length given is that of the whole message, 67 bytes,
    // not of the part shown.
    const std::string menu = "\r\nBootloader:\r\nHersteller: Quorvane GmbH\r\nHardware  : ALDERON6-R2\r\n";
    const std::vector<Case> cases = {
        {"command", true, "\rSmenu\r", 1, "-> \"\\rSmenu\\r\"  (7 bytes)"},
        {"one byte", false, ".", 1, "<- \".\"  (1 byte)"},
        {"reply cut after two lines", false, menu, 1,
         "<- \"\\r\\nBootloader:\\r\\nHersteller: Quorvane GmbH\\r\"...  (" + std::to_string(menu.size()) +
             " bytes)"},
        {"bytes that are no text", false, std::string("\x00\xFF\"\\", 4), 1, "<- \"\\x00\\xFF\\\"\\\\\"  (4 bytes)"},
        {"hex", true, "\rSmenu\r", 2, "-> \"\\rSmenu\\r\"  (7 bytes)\n    0D 53 6D 65 6E 75 0D"},
        {"hex in lines of 32", true, std::string(33, 'A'), 2,
         "-> \"" + std::string(33, 'A') + "\"  (33 bytes)\n   " + [] {
             // Builds 32 times " 41", the hex form of 'A'. Every byte brings its own leading
             // space, so the three spaces before this row and the four before the last "41" give
             // the same indent. 33 bytes make one full row and one byte on the next.
             std::string row;
             for (int i = 0; i < 32; ++i) {
                 row += " 41";
             }
             return row;
         }() + "\n    41"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WireTrace::Describe(c.sent, c.bytes, c.level), c.line) << c.what;
    }
}

// In a pipe: percentage and bytes of the whole file, or the bytes alone when the whole is not known.
TEST(CliPartsTest, PipeProgressLineNamesShareAndBytes)
{
    PortProgress port;
    port.port = u"ttyUSB0";
    port.transferring = true;
    port.percent = 37;
    port.bytes = 24576;
    port.total = 65536;
    // The second argument picks the language: true gives English, false German. The percentage is
    // taken from the field as it stands.
    EXPECT_EQ(PipeProgressLine(port, true), u"ttyUSB0: 37 %, 24576 of 65536 bytes");
    EXPECT_EQ(PipeProgressLine(port, false), u"ttyUSB0: 37 %, 24576 von 65536 Bytes");
    // The same object goes on with its 24576 bytes, so what disappears from the line comes from
    // the unknown share and total alone.
    port.percent = -1;
    port.total = 0;
    EXPECT_EQ(PipeProgressLine(port, true), u"ttyUSB0: 24576 bytes");
}

// A station's log line: one line of JSON with what identifies the board and the image.
TEST(CliPartsTest, BoardLineIsOneLineOfJson)
{
    DeviceRecord record;
    record.port = u"ttyUSB0";
    record.identification = {{u"hardware", u"ALDERON6-R2"}, {u"producer", u"Quorvane GmbH"}};
    record.result = DeviceResult::Failed;
    record.error = u"line one\u00e4";
    record.seconds = 2.5;
    corlette::ImageDigest image;
    image.size = 512;
    // Thirty-two equal bytes make the expected digest easy to build below: "ab" 32 times, 64 hex
    // digits in lower case.
    image.sha256.fill(0xAB);
    record.image = image;
    // A sys_days value is midnight UTC, so eight hours on it must read 08:00:00.000Z in the line
    // whatever the local time zone is.
    const auto ended = std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} + std::chrono::hours{8};
    const std::string line = BoardLine(record, 7, ended);
    // Not even a line end at the close is allowed: the text is the bare JSON object, and whoever
    // writes it to a log has to end the line.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const nlohmann::json json = nlohmann::json::parse(line);
    EXPECT_EQ(json["board"], 7);
    EXPECT_EQ(json["port"], "ttyUSB0");
    EXPECT_EQ(json["time"], "2026-03-01T08:00:00.000Z");
    EXPECT_EQ(json["identification"]["hardware"], "ALDERON6-R2");
    std::string digest;
    for (int i = 0; i < 32; ++i) {
        digest += "ab";
    }
    EXPECT_EQ(json["image_sha256"], digest);
    EXPECT_EQ(json["result"], "failed");
    EXPECT_EQ(json["error"], "line one\u00e4");
    EXPECT_EQ(json["seconds"], 2.5);
}

TEST(CliPartsTest, WholeNumbersAndNames)
{
    struct Case {
        std::u16string text;
        std::optional<int> number;
    };
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int before
    // the minus is applied. One past the highest int gives no number instead of wrapping round.
    // Leading zeros do not mean octal, and U+FF11, a full-width digit one, is refused although
    // Unicode calls it a digit.
    const std::vector<Case> cases = {
        {u"0", 0},
        {u"3", 3},
        {u"+2", 2},
        {u"-1", -1},
        {u"007", 7},
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"2147483648", std::nullopt},
        {u"", std::nullopt},
        {u"+", std::nullopt},
        {u"1x", std::nullopt},
        {u"1 2", std::nullopt},
        {u"\uff11", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::WholeNumber(c.text), c.number);
    }
    // The no-break space U+00A0 and the ideographic space U+3000 are trimmed like blanks, tabs and
    // line ends; the blank inside the text stays.
    EXPECT_EQ(Trimmed(u" \t\u00a0QV380 mux\u3000\n"), u"QV380 mux");
    EXPECT_TRUE(EqualIgnoringCase(u"QV380 MUX", u"qv380 mux"));
    EXPECT_FALSE(EqualIgnoringCase(u"QV380 MUX", u"QV380 MU"));
    // The split is at the first separator only, so a later blank line remains part of the result.
    EXPECT_EQ(AfterFirst(u"Port is not available!\n\nThis user\n\nmay not", u"\n\n"),
              u"This user\n\nmay not");
    EXPECT_EQ(AfterFirst(u"one paragraph", u"\n\n"), u"");
}

TEST(CliPartsTest, PathsAreMadeAbsoluteAndClean)
{
    // The expected result for a relative path is built from the working folder, so the test stops
    // here when that cannot be read.
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    const std::string here = buffer;
    struct Case {
        std::string given;
        std::string absolute;
    };
    // "." , ".." and double slashes are resolved, ".." at the root stays at the root, and a
    // trailing slash is kept. The last row treats the root as working folder apart, because
    // joining with "/" there would give "//fw.spic32".
    const std::vector<Case> cases = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev//./ttyUSB0", "/dev/ttyUSB0"},
        {"/tmp/a/../b.json", "/tmp/b.json"},
        {"/tmp/a/..", "/tmp"},
        {"/tmp/a/", "/tmp/a/"},
        {"/..", "/"},
        {"/", "/"},
        {"fw.spic32", here == "/" ? "/fw.spic32" : here + "/fw.spic32"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AbsolutePath(c.given), c.absolute) << c.given;
    }
    EXPECT_EQ(FolderOf("/tmp/b.json"), "/tmp");
    EXPECT_EQ(FolderOf("/b.json"), "/");
    // The question is true only for something that exists and is no plain file, such as a
    // character device or a folder; a path that does not exist gives false, so a new output file
    // is not refused.
    EXPECT_TRUE(ExistsButNotRegular("/dev/null"));
    EXPECT_TRUE(ExistsButNotRegular("/tmp"));
    EXPECT_FALSE(ExistsButNotRegular("/no/such/file"));
    EXPECT_TRUE(IsFolder("/tmp"));
    EXPECT_FALSE(Exists("/no/such/file"));
}

}  // namespace
