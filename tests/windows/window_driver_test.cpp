// window-driver.exe against its own test window (driver-test-window.exe) under Wine: every command once in a
// script that must pass, and scripts whose failing step must be reported as such, in time, with what the driver
// saw. The test window shows on its labels each notification it got, so a pass means the driver's steps reached
// the window as a user's would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/windows/window_runner.h"

namespace {

using namespace std::chrono_literals;
using tool_tests::WindowRun;
using tool_tests::WindowRunner;
using tool_tests::WindowSession;

constexpr const char* kStart = "window QvDriverTestWindow Driver test\n";

struct DriverCase {
    const char* name;
    std::string script;           ///< "{file}" stands for a file that exists, as Windows names it
    int exitCode;                 ///< the driver's
    std::string lastLine;         ///< the start of the driver's last output line
    std::string lastLineHolds;    ///< a part of that line
    bool programEndsByItself;     ///< the script closes the program (exit code 0)
    std::vector<std::string> linesHeld = {};  ///< whole lines the driver's output must hold
};

void PrintTo(const DriverCase& tested, std::ostream* out)
{
    *out << tested.name;
}

const std::string kEveryCommand = std::string(kStart) +
                                  "# comments and blank lines are no steps\n"
                                  "\n"
                                  "expect 112 first line\\nsecond line\n"
                                  "read 112\n"
                                  "text 101 Größe 1\n"
                                  "expect 102 Größe 1\n"
                                  "expect 103 1\n"
                                  "expect-rows 104 3\n"
                                  "row 104 2\n"
                                  "expect 105 D S2 C\n"
                                  "expect-row 104 2\n"
                                  "click 106\n"
                                  "box \"Driver test question\" Say yes\n"
                                  "expect-contains 0xFFFF Go on\n"
                                  "answer 7\n"
                                  "expect 107 no\n"
                                  "click 106\n"
                                  "box - -\n"
                                  "back\n"
                                  "expect 107 no\n"
                                  "box - Go on\n"
                                  "answer 6\n"
                                  "expect 107 yes\n"
                                  "click 113\n"
                                  "read 111\n"  // the click came first, as a user's would
                                  "no-box 300\n"
                                  "expect 111 quiet\n"
                                  "click 108\n"
                                  "file {file}\n"
                                  "expect 109 {file}\n"
                                  "text 114 typed\n"
                                  "expect 115 typed\n"
                                  "click 116\n"
                                  "file {file}\n"
                                  "box - -\n"
                                  "answer 6\n"
                                  "expect 109 save {file}\n"
                                  "command 200\n"
                                  "caption Driver test - command\n"
                                  "command 2\n"
                                  "expect 111 cancel\n"
                                  "syscommand 16\n"
                                  "expect 111 info\n"
                                  "expect-enabled 101 1\n"
                                  "expect-visible 102 1\n"
                                  "click 110\n"
                                  "expect-enabled 101 0\n"
                                  "expect-visible 102 0\n"
                                  "close\n"
                                  "box - Close the driver test?\n"
                                  "answer 7\n"
                                  "close\n"
                                  "box - Close the driver test?\n"
                                  "answer 6\n"
                                  "gone\n";

const std::vector<DriverCase> kCases = {
    {"EveryCommandPasses", kEveryCommand, 0, "ok 56: gone", "", true,
     // a `read` prints the text alone, a `box` what it found, both on one line
     {"first line\\nsecond line", "ok 14: box Driver test question: Go on with the test?\\nSay yes or no.",
      "ok 55: answer 6", "quiet"}},
    // the text the edit got is not what this step waits for: the wait ends at its bound and says what it saw
    {"ExpectReportsWhatItSaw",
     std::string(kStart) + "timeout 1000\ntext 101 abc\nexpect 102 abd\nclick 106\n", 1, "FAILED 4: expect 102 abd",
     "saw \"abc\"", false},
    {"BoxThatDoesNotMatchIsNamed",
     std::string(kStart) + "click 106\ntimeout 1000\nbox - Delete everything\n", 1, "FAILED 4: box - Delete",
     "Driver test question: Go on with the test?", false},
    // a refusal test passes only when no box comes: one that does is a failure
    {"NoBoxFailsWhenOneOpens", std::string(kStart) + "click 106\nno-box 20000\n", 1, "FAILED 3: no-box 20000",
     "a box opened", false},
    {"DisabledButtonIsNotPressed", std::string(kStart) + "click 110\nexpect-enabled 101 0\ntimeout 500\nclick 101\n", 1,
     "FAILED 5: click 101", "disabled", false},
    {"MissingControlIsReported", std::string(kStart) + "timeout 500\ntext 999 x\n", 1, "FAILED 3: text 999 x",
     "no control 999", false},
    {"WindowThatNeverComesEndsInTime", "timeout 1000\nwindow QvNoSuchWindow -\n", 1, "FAILED 2: window",
     "no such visible window", false},
    // a malformed line stops the script before any step runs, so a typo costs no waiting
    {"MalformedScriptRunsNoStep", std::string(kStart) + "click 106\nexpect-enabled 101 yes\n", 2,
     "FAILED 3: expect-enabled 101 yes", "neither 0 nor 1", false},
};

class WindowDriver : public ::testing::TestWithParam<DriverCase> {
protected:
    void SetUp() override
    {
        std::string problem;
        auto runner = WindowRunner::FromEnvironment(problem);
        ASSERT_TRUE(runner.has_value()) << problem;
        m_runner = *runner;
        const char* window = std::getenv("QV_DRIVER_TEST_WINDOW");
        ASSERT_TRUE(window != nullptr && std::filesystem::is_regular_file(window))
            << "QV_DRIVER_TEST_WINDOW must name driver-test-window.exe";
        m_window = window;
        static std::atomic<unsigned> counter{0};
        m_dir = std::filesystem::temp_directory_path() /
                ("qv-window-driver-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::optional<WindowRunner> m_runner;
    std::filesystem::path m_window;
    std::filesystem::path m_dir;
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST_P(WindowDriver, RunsScript)
{
    const DriverCase& tested = GetParam();
    const std::filesystem::path chosen = m_dir / "chosen file.txt";
    std::ofstream(chosen) << "some text\n";

    WindowSession session;
    session.program = m_window;
    session.script = Replace(tested.script, "{file}", m_runner->ProgramPath(chosen));
    session.programEndBound = 60s;
    const auto started = std::chrono::steady_clock::now();
    const WindowRun run = m_runner->Run(session, m_dir);
    const auto took = std::chrono::steady_clock::now() - started;

    ASSERT_EQ(run.driver.exitCode, tested.exitCode) << run.Describe();
    const std::vector<std::string> lines = run.DriverLines();
    ASSERT_FALSE(lines.empty()) << run.Describe();
    EXPECT_EQ(lines.back().rfind(tested.lastLine, 0), 0u) << run.Describe();
    EXPECT_NE(lines.back().find(tested.lastLineHolds), std::string::npos) << run.Describe();
    // one line a step; the steps after a failed one do not run, and a refused script runs none
    const auto failed = std::count_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.rfind("FAILED ", 0) == 0; });
    EXPECT_EQ(failed, tested.exitCode == 0 ? 0 : 1) << run.Describe();
    for (const std::string& wanted : tested.linesHeld) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << wanted << "\n" << run.Describe();
    }
    if (tested.exitCode == 2) {
        EXPECT_EQ(lines.size(), 1u) << run.Describe();
    }
    if (tested.programEndsByItself) {
        EXPECT_EQ(run.program.exitCode, 0) << run.Describe();
    }
    if (tested.exitCode != 0) {
        // each failing wait above is bounded by a second or less (20 s for no-box): the whole run, with two
        // Wine starts on a loaded machine, stays far below the driver's own default bound of 20 s a step
        EXPECT_LT(took, 120s) << run.Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, WindowDriver, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DriverCase>& tested) { return tested.param.name; });

}  // namespace
