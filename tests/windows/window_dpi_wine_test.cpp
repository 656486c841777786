// Larkspan.exe and Corlette.exe under Wine on screens of 96, 144 and 192 DPI (100, 150 and 200 %): every
// static's text fits its control, measured inside the program with the control's own font (window-driver's
// `fits`), in both languages; both programs declare per-monitor DPI awareness; Larkspan's window follows a
// change of DPI (WM_DPICHANGED, as when it is moved to a monitor of another scale). Wine takes the screen's DPI
// from HKCU\Control Panel\Desktop LogPixels when a program starts; the test sets it per case and removes it
// at the end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "sim/bootloader/bootloader_device.h"
#include "tests/windows/tool_runner.h"
#include "tests/windows/window_runner.h"

namespace {

using namespace std::chrono_literals;
using sim::bootloader::BootloaderDevice;
using sim::bootloader::DeviceSettings;
using tool_tests::ToolProcess;
using tool_tests::ToolRun;
using tool_tests::WindowRun;
using tool_tests::WindowRunner;
using tool_tests::WindowSession;

constexpr auto kRegistryBound = 120s;  // one start of Wine's reg, even on a busy machine
constexpr const char* kDesktopKey = "HKCU\\Control Panel\\Desktop";
constexpr const char* kLarkspanTitle = "Larkspan V1.12, 13.04.2017";
constexpr const char* kCorletteWindow = "window #32770 Bootloader-Software: QV | QV-Version\n";
/// What the programs' manifests declare, as the program's activation context gives it.
constexpr const char* kAwareness = "awareness PerMonitorV2, PerMonitor|true/pm";

enum class Program { Larkspan, Corlette };

struct DpiCase {
    const char* name;
    Program program;
    bool english;
    int dpi;
};

void PrintTo(const DpiCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class WindowsAtDpi : public ::testing::TestWithParam<DpiCase> {
protected:
    void SetUp() override
    {
        std::string problem;
        auto runner = WindowRunner::FromEnvironment(problem);
        ASSERT_TRUE(runner.has_value()) << problem;
        m_runner = std::make_unique<WindowRunner>(*runner);
        static std::atomic<unsigned> counter{0};
        m_dir = std::filesystem::temp_directory_path() /
                ("qv-window-dpi-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
    }

    void TearDown() override
    {
        // the next tests in the prefix see the screen of 96 DPI again
        Reg({"delete", kDesktopKey, "/v", "LogPixels", "/f"});
        std::error_code ignored;
        if (!HasFailure()) {
            std::filesystem::remove_all(m_dir, ignored);
        }
    }

    ToolRun Reg(const std::vector<std::string>& arguments) const
    {
        ToolProcess process(m_runner->Tools().Command("reg", arguments), m_runner->Tools().BaseEnvironment(),
                            m_dir);
        return process.Finish(kRegistryBound);
    }

    void SetDpi(int dpi) const
    {
        const ToolRun run = Reg({"add", kDesktopKey, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                                 std::to_string(dpi), "/f"});
        ASSERT_EQ(run.exitCode, 0) << "reg add: " << run.out << run.err;
    }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(m_dir / name, std::ios::binary | std::ios::trunc);
        out << bytes;
        ASSERT_TRUE(out.good()) << name;
    }

    /// Larkspan.exe in a start folder of its own with the language of the case.
    WindowRun RunLarkspan(const DpiCase& tested, const std::string& steps)
    {
        const char* program = std::getenv("QV_LARKSPAN_WINDOW");
        EXPECT_NE(program, nullptr) << "QV_LARKSPAN_WINDOW names Larkspan.exe";
        if (program == nullptr) {
            return {};
        }
        const std::filesystem::path start = m_dir / "start";
        std::filesystem::create_directories(start);
        std::ofstream(start / "Larkspan.ini", std::ios::binary | std::ios::trunc)
            << "LANG:" << (tested.english ? "en" : "de") << "\r\nIP_ADDR:127.0.0.1\r\nPORT:9\r\nLOGIN:qv410\r\n";
        WindowSession session;
        session.program = program;
        session.startDirectory = start;
        session.script = std::string("window Larkspan ") + kLarkspanTitle + "\n" + steps;
        return m_runner->Run(session, m_dir);
    }

    /// Corlette.exe with COM5 leading to a simulated device in its bootloader, the profile in the case's
    /// language: the script starts once the device's identification is shown.
    WindowRun RunCorlette(const DpiCase& tested, const std::string& steps)
    {
        const char* program = std::getenv("QV_CORLETTE_EXE");
        EXPECT_NE(program, nullptr) << "QV_CORLETTE_EXE names Corlette.exe";
        if (program == nullptr) {
            return {};
        }
        BootloaderDevice device{DeviceSettings{}};
        device.PowerOn();
        const std::string reg = tool_tests::CorletteProfileReg(tested.english);
        Write("profile.reg", reg);
        const ToolRun imported = Reg({"import", m_runner->ProgramPath(m_dir / "profile.reg")});
        EXPECT_EQ(imported.exitCode, 0) << "reg import: " << imported.out << imported.err;
        WindowSession session;
        session.program = program;
        session.comPorts = {{5, device.PortPath()}};
        session.listComPorts = true;
        session.script = std::string("timeout 90000\n") + kCorletteWindow + "expect 1000 COM5\n" +
                         (tested.english ? "expect 1007 device connected and ready\n"
                                         : "expect 1007 Gerät angeschlossen und bereit\n") +
                         "expect-contains 1009 Firmware\n" + steps;
        return m_runner->Run(session, m_dir);
    }

    std::unique_ptr<WindowRunner> m_runner;
    std::filesystem::path m_dir;
};

/// The driver's check of every static. Wine's screen is 1024 x 768 pixels: at 192 DPI the windows (Larkspan's
/// is 1088 x 1100) are bigger than the screen and cut by its edges, as on any screen smaller than a window, and
/// a window that was cut keeps its smaller frame when its DPI goes down again; there only the texts are checked,
/// not that each control lies inside the window.
std::string FitStep(bool cutByTheScreen)
{
    return cutByTheScreen ? "fits-text\n" : "fits\n";
}

/// How many `fits` steps passed, each with the programs' DPI settings in its line.
int FitsPassed(const WindowRun& run)
{
    int passed = 0;
    for (const std::string& line : run.DriverLines()) {
        if (line.rfind("ok ", 0) == 0 && line.find(": fits") != std::string::npos) {
            EXPECT_NE(line.find(kAwareness), std::string::npos) << line;
            ++passed;
        }
    }
    return passed;
}

TEST_P(WindowsAtDpi, EveryTextFits)
{
    const DpiCase& tested = GetParam();
    ASSERT_NO_FATAL_FAILURE(SetDpi(tested.dpi));
    if (tested.program == Program::Larkspan) {
        // the About dialog (from a resource, in dialog units) at the screen's DPI; then the main window there,
        // and as if moved to monitors of the other two scales and back
        const bool big = tested.dpi >= 192;
        std::string steps = "command 191\n"
                            "window #32770 About Larkspan\n" +
                            FitStep(big) +
                            "click 1\n"
                            "gone\n"
                            "window Larkspan " + kLarkspanTitle + "\n" + FitStep(big);
        std::vector<int> visits;
        for (const int dpi : {96, 144, 192}) {
            if (dpi != tested.dpi) {
                visits.push_back(dpi);
            }
        }
        visits.push_back(tested.dpi);
        bool cut = big;
        for (const int dpi : visits) {
            cut = cut || dpi >= 192;
            steps += "dpi-changed " + std::to_string(dpi) + "\n" + FitStep(cut);
        }
        steps += "close\ngone\n";
        const WindowRun run = RunLarkspan(tested, steps);
        ASSERT_EQ(run.driver.exitCode, 0) << run.Describe();
        EXPECT_EQ(run.program.exitCode, 0) << run.Describe();
        EXPECT_EQ(FitsPassed(run), 5) << run.Describe();
    } else {
        // the main dialog with the device's identification, then the Info dialog
        const bool big = tested.dpi >= 192;
        const WindowRun run = RunCorlette(tested, FitStep(big) +
                                                      "click 1012\n"
                                                      "window #32770 Info\n" +
                                                      FitStep(big) +
                                                      "click 1\n"
                                                      "gone\n" +
                                                      kCorletteWindow + "close\ngone\n");
        ASSERT_EQ(run.driver.exitCode, 0) << run.Describe();
        EXPECT_EQ(run.program.exitCode, 0) << run.Describe();
        EXPECT_EQ(FitsPassed(run), 2) << run.Describe();
    }
}

constexpr DpiCase kCases[] = {
    {"LarkspanGerman96", Program::Larkspan, false, 96},
    {"LarkspanGerman144", Program::Larkspan, false, 144},
    {"LarkspanGerman192", Program::Larkspan, false, 192},
    {"LarkspanEnglish96", Program::Larkspan, true, 96},
    {"LarkspanEnglish144", Program::Larkspan, true, 144},
    {"LarkspanEnglish192", Program::Larkspan, true, 192},
    {"CorletteGerman96", Program::Corlette, false, 96},
    {"CorletteGerman144", Program::Corlette, false, 144},
    {"CorletteGerman192", Program::Corlette, false, 192},
    {"CorletteEnglish96", Program::Corlette, true, 96},
    {"CorletteEnglish144", Program::Corlette, true, 144},
    {"CorletteEnglish192", Program::Corlette, true, 192},
};

INSTANTIATE_TEST_SUITE_P(Screens, WindowsAtDpi, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DpiCase>& tested) { return std::string(tested.param.name); });

}  // namespace
