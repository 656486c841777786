// Pieces of corlette-cli that carry the program's exact output: numbers in the report, the progress line, the
// paths and numbers it accepts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/json_text.h"
#include "corlette/cli/path_checks.h"
#include "corlette/cli/progress_display.h"
#include "corlette/cli/run_report.h"
#include "corlette/cli/text_parsing.h"
#include "platform/text.h"

namespace {

using namespace corlette::cli;

// Pins the text form of doubles: the fewest digits that read back as the same value, and the
// exponent form only where it is shorter. 0.0001 takes 6 characters against 5 for 1e-04, so the
// exponent wins; 0.00012345 takes 10 either way and stays plain.
TEST(CliPartsTest, ReportNumbersKeepTheirForm)
{
    struct Case {
        double value;
        const char* text;
    };
    // Whole numbers up to 2^53 are the exception to the shortest form: 1e15 is written out in
    // full, while 1e16 gets its exponent. 12345678901234567 has no exact double, so its neighbour
    // ending in 568 is expected. Negative zero loses its sign.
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
        // The expected text doubles as the label, because gtest may print two close doubles alike.
        EXPECT_EQ(platform::JsonNumber(c.value), c.text) << c.text;
    }
}

TEST(CliPartsTest, StartTimeIsUtcWithMilliseconds)
{
    using namespace std::chrono;
    // The last two rows lie one day and 2 ms apart, from the last millisecond of 28 February 2000
    // to the first of 1 March. They match only if 29 February is counted, although 2000 is
    // divisible by 100.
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

// Unknown figures are left out of the line instead of being shown as zero: -1 stands for an
// unknown percentage or remaining time, and a speed of 0 is not printed.
TEST(CliPartsTest, ProgressLineShowsWhatIsKnown)
{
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
    // Values are rounded, not cut: 3248128 bytes are 3.098 MiB and show as 3.1, 100 bytes/s are
    // 0.098 KiB/s and show as 0.1, and 754.5 s become 755 s, shown as 12:35. The done row still
    // has transferring set, yet its figures must vanish.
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

TEST(CliPartsTest, WholeNumbersAndNames)
{
    struct Case {
        std::u16string text;
        std::optional<int> number;
    };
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
    // The no-break space (00a0) and the ideographic space (3000) count as blanks too; the space
    // inside the name stays.
    EXPECT_EQ(Trimmed(u" \t\u00a0QV380 mux\u3000\n"), u"QV380 mux");
    EXPECT_TRUE(EqualIgnoringCase(u"QV380 MUX", u"qv380 mux"));
    // A name that is only the beginning of the other is not equal to it.
    EXPECT_FALSE(EqualIgnoringCase(u"QV380 MUX", u"QV380 MU"));
    // Cuts at the first separator only, so the second blank line stays in the result.
    EXPECT_EQ(AfterFirst(u"Port is not available!\n\nThis user\n\nmay not", u"\n\n"),
              u"This user\n\nmay not");
    // Without a separator the result is empty, not the whole text.
    EXPECT_EQ(AfterFirst(u"one paragraph", u"\n\n"), u"");
}

TEST(CliPartsTest, PathsAreMadeAbsoluteAndClean)
{
    char buffer[4096];
    // Needed for the relative row below; ASSERT stops here on failure, before the unfilled buffer
    // is read as a string.
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    const std::string here = buffer;
    struct Case {
        std::string given;
        std::string absolute;
    };
    // A trailing slash is kept, and going up from the root stays at the root. The last row allows
    // for a test run in "/", where simple joining would expect "//fw.spic32".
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
    // For a file directly under the root the slash itself is the folder, not an empty string.
    EXPECT_EQ(FolderOf("/b.json"), "/");
    EXPECT_TRUE(ExistsButNotRegular("/dev/null"));
    EXPECT_TRUE(ExistsButNotRegular("/tmp"));
    // A missing path gives false, as a regular file would, so this check alone does not refuse an
    // output file that has yet to be created.
    EXPECT_FALSE(ExistsButNotRegular("/no/such/file"));
    EXPECT_TRUE(IsFolder("/tmp"));
    EXPECT_FALSE(Exists("/no/such/file"));
}

}  // namespace
