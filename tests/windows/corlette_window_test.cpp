// Corlette.exe end to end, as a user works with it: the Windows dialog under Wine, driven by
// window-driver.exe by control id, against a simulated bootloader on a pseudo-terminal mapped as COM5. The
// driver's script waits for each state on the screen; this test then checks what the device and the files
// hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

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
using Bytes = std::vector<uint8_t>;

constexpr auto kRegistryBound = 120s;  // one start of Wine's reg, even on a busy machine
constexpr int kComNumber = 5;

/// A firmware image the simulated PIC32 device takes as its own: its header names that device.
Bytes CorletteImage(size_t size, unsigned offset)
{
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) {
        image[i] = static_cast<uint8_t>((i * 13 + i / 509 + offset) & 0xFF);
    }
    const std::string header = "SPIC32 Quorvane GmbH    ALDERON6-R2     ";
    std::copy(header.begin(), header.end(), image.begin());
    return image;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

enum class Language { German, English };

class CorletteWindow;
struct WindowCase {
    const char* name;
    Language storedLanguage;  ///< the profile the program starts with
    std::function<void(CorletteWindow&)> run;
};

void PrintTo(const WindowCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class CorletteWindow : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override
    {
        std::string problem;
        auto runner = WindowRunner::FromEnvironment(problem);
        ASSERT_TRUE(runner.has_value()) << problem;
        m_runner = std::make_unique<WindowRunner>(*runner);
        const char* program = std::getenv("QV_CORLETTE_EXE");
        ASSERT_NE(program, nullptr) << "QV_CORLETTE_EXE names Corlette.exe";
        m_program = program;
        static std::atomic<unsigned> counter{0};
        m_dir = std::filesystem::temp_directory_path() /
                ("qv-corlette-window-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
        m_device = std::make_unique<BootloaderDevice>(DeviceSettings{});
        m_device->PowerOn();
        ASSERT_NO_FATAL_FAILURE(StoreProfile(GetParam().storedLanguage));
    }

    void TearDown() override
    {
        m_device.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

public:
    BootloaderDevice& Device() { return *m_device; }
    Bytes Flash()
    {
        Bytes flash;
        m_device->WithFlash([&flash](Bytes& f) { flash = f; });
        return flash;
    }
    void SetFlash(const Bytes& flash)
    {
        m_device->WithFlash([&flash](Bytes& f) { f = flash; });
    }

    std::filesystem::path File(const std::string& name) const { return m_dir / name; }
    /// The file as Corlette.exe names it (on drive Z:).
    std::string WindowsPath(const std::string& name) const { return m_runner->ProgramPath(File(name)); }
    void Write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }
    Bytes Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    /// Starts Corlette.exe with COM5 leading to the simulated device and runs `steps` after the common
    /// opening: the main dialog is there, COM5 (the stored port) is chosen and the device is connected.
    /// The script must end the program. Fails the test unless every step passed and the program ended
    /// with 0.
    WindowRun Session(const std::string& steps, bool waitForDevice = true)
    {
        const bool english = m_language == Language::English;
        std::string script = "timeout 90000\n"
                             "window #32770 Bootloader-Software: QV | QV-Version\n"
                             "expect 1000 COM5\n";
        if (waitForDevice) {
            script += english ? "expect 1007 device connected and ready\n"
                              : "expect 1007 Gerät angeschlossen und bereit\n";
        }
        script += steps;
        WindowSession session;
        session.program = m_program;
        session.comPorts = {{kComNumber, m_device->PortPath()}};
        session.listComPorts = true;
        session.script = script;
        const WindowRun run = m_runner->Run(session, m_dir);
        EXPECT_EQ(run.driver.exitCode, 0) << run.Describe();
        EXPECT_EQ(run.program.exitCode, 0) << run.Describe();
        return run;
    }

    /// The language the program now starts with (after a switch in a session).
    void LanguageNowStored(Language language) { m_language = language; }

private:
    /// A fresh profile of Corlette in the registry: the stored port COM5, device row 0 and `language`.
    void StoreProfile(Language language)
    {
        m_language = language;
        const std::string reg = tool_tests::CorletteProfileReg(language == Language::English);
        Write("profile.reg", Bytes(reg.begin(), reg.end()));
        auto environment = m_runner->Tools().BaseEnvironment();
        ToolProcess process(m_runner->Tools().Command("reg", {"import", WindowsPath("profile.reg")}), environment,
                            m_dir);
        const ToolRun run = process.Finish(kRegistryBound);
        ASSERT_EQ(run.exitCode, 0) << "reg import: " << run.out << run.err;
    }

    std::unique_ptr<WindowRunner> m_runner;
    std::filesystem::path m_program;
    std::filesystem::path m_dir;
    std::unique_ptr<BootloaderDevice> m_device;
    Language m_language = Language::German;
};

// ---- the cases ----

void FindsTheDeviceAndShowsItsIdentification(CorletteWindow& t)
{
    // The session shows the firmware running in the device (left) and the one in its flash (right); the Info
    // dialog names the bootloader. OK leaves the main dialog as it was.
    const WindowRun run = t.Session(
        "expect-contains 1008 Current Firmware:\n"
        "expect-contains 1009 Firmware in Flash:\n"
        "read 1008\n"
        "read 1009\n"
        "click 1012\n"
        "window #32770 Info\n"
        "expect-contains 1012 Internal bootloader of the device:\n"
        "read 1012\n"
        "click 1\n"
        "gone\n"
        "window #32770 Bootloader-Software: QV | QV-Version\n"
        "expect-visible 1017 0\n"
        // the system menu's Info item opens the same dialog and never reveals the diagnostic line
        "syscommand 16\n"
        "window #32770 Info\n"
        "command 2\n"
        "gone\n"
        "window #32770 Bootloader-Software: QV | QV-Version\n"
        "expect-visible 1017 0\n"
        // Esc leaves the Info button's dialog another way than OK, which reveals the diagnostic line
        "click 1012\n"
        "window #32770 Info\n"
        "command 2\n"
        "gone\n"
        "window #32770 Bootloader-Software: QV | QV-Version\n"
        "expect-visible 1017 1\n"
        "close\n"
        "gone\n");
    const DeviceSettings device;
    const std::string shown = run.driver.out;
    for (const std::string& expected : {device.runningSoftware, device.runningVersion, device.flashVersion,
                                        device.flashDate, device.bootloaderVersion}) {
        EXPECT_TRUE(Contains(shown, expected)) << expected << "\n" << run.Describe();
    }
    EXPECT_GE(t.Device().CommandCount("menu"), 1u);
}

// a folder and file names with "ä", "Ü", a space and CJK letters, which the dialog takes from its file dialog
const std::string kAnyNameFirmware = tool_tests::AnyNameFolder() + "Gerät 固件.spic32";
const std::string kAnyNameReadout = tool_tests::AnyNameFolder() + "Auslesen Ü 读出.spic32";

void LoadsAnArmedFileNamed(CorletteWindow& t, const std::string& name)
{
    const Bytes image = CorletteImage(32 * 1024, 5);
    ASSERT_NE(t.Flash(), image);
    std::filesystem::create_directories(t.File(name).parent_path());
    t.Write(name, image);
    t.Session("click 1004\n"
              "file " + t.WindowsPath(name) + "\n"
              "expect-enabled 1005 1\n"
              "expect-enabled 1004 0\n"
              "expect 1007 copying software to flash\n"
              "expect 1007 device connected and ready\n"
              "close\n"
              "gone\n");
    EXPECT_EQ(t.Flash(), image);
    EXPECT_EQ(t.Device().CommandCount("load"), 1u);
    EXPECT_EQ(t.Device().CommandCount("prog"), 1u);
}

void LoadsAnArmedFile(CorletteWindow& t)
{
    LoadsAnArmedFileNamed(t, "fw.spic32");
}

void ReadsTheFlashIntoAFileNamed(CorletteWindow& t, const std::string& name)
{
    const Bytes flash = CorletteImage(8192, 9);
    t.SetFlash(flash);
    std::filesystem::create_directories(t.File(name).parent_path());
    t.Session("click 1001\n"
              "file " + t.WindowsPath(name) + "\n"
              "box - File received: 16 packets\n"
              "answer 1\n"
              "back\n"
              "expect 1007 device connected and ready\n"
              "close\n"
              "gone\n");
    EXPECT_EQ(t.Read(name), flash);
}

void ReadsTheFlashIntoAFile(CorletteWindow& t)
{
    ReadsTheFlashIntoAFileNamed(t, "readout.spic32");
}

void ComparesAFileWithTheFlash(CorletteWindow& t)
{
    const Bytes flash = CorletteImage(8192, 3);
    t.SetFlash(flash);
    t.Write("same.spic32", flash);
    const WindowRun run = t.Session("click 1010\n"
              "file " + t.WindowsPath("same.spic32") + "\n"
              "box - matches the software in the flash memory.\n"
              "answer 1\n"
              "back\n"
              "expect 1007 device connected and ready\n"
              "close\n"
              "gone\n");
    EXPECT_TRUE(Contains(run.driver.out, "Software Comparison")) << run.Describe();
    EXPECT_EQ(t.Device().CommandCount("verify"), 1u);
    EXPECT_EQ(t.Flash(), flash);
}

void RefusesEscAndTheCloseBoxDuringALoad(CorletteWindow& t)
{
    // long enough to be still loading while the driver asks twice
    const Bytes image = CorletteImage(192 * 1024, 7);
    t.Write("big.spic32", image);
    t.Session("click 1004\n"
              "file " + t.WindowsPath("big.spic32") + "\n"
              "expect 1007 copying software to flash\n"
              "command 2\n"
              "box Corlette Please wait for the ongoing process to finish.\n"
              "answer 1\n"
              "back\n"
              "close\n"
              "box Corlette Please wait for the ongoing process to finish.\n"
              "answer 1\n"
              "back\n"
              "expect 1007 device connected and ready\n"
              "close\n"
              "gone\n");
    // the load went on to its end
    EXPECT_EQ(t.Flash(), image);
    EXPECT_EQ(t.Device().CommandCount("prog"), 1u);
}

void EscAndTheCloseBoxAskWhetherToStopAReadout(CorletteWindow& t)
{
    // A stream at the line's rate that goes on: the readout runs until it is stopped.
    const Bytes flash = CorletteImage(8192, 11);
    t.SetFlash(flash);
    t.Device().UpdateSettings([](DeviceSettings& settings) {
        settings.paceOutput = true;
        settings.options["read.endless"] = "1";
    });
    t.Session("click 1001\n"
              "file " + t.WindowsPath("stopped.spic32") + "\n"
              "expect 1007 readout software\n"
              // past the session's full bar (200): the readout's moves 3 steps a hundred bytes
              "expect-progress 1006 300\n"
              // Esc, then Cancel: the readout goes on
              "command 2\n"
              "box Corlette The readout is still running. Do you want to stop it?\n"
              "answer 2\n"
              "back\n"
              "expect 1007 readout software\n"
              // the close box, then OK: the readout stops and the program ends
              "close\n"
              "box Corlette The readout is still running. Do you want to stop it?\n"
              "answer 1\n"
              "gone\n");
    EXPECT_FALSE(std::filesystem::exists(t.File("stopped.spic32")));
    const Bytes kept = t.Read("stopped.spic32.partial");
    EXPECT_FALSE(kept.empty());
    const size_t fromFlash = std::min(kept.size(), flash.size());
    EXPECT_TRUE(std::equal(flash.begin(), flash.begin() + static_cast<std::ptrdiff_t>(fromFlash), kept.begin()));
}

void LanguageSwitchSurvivesARestart(CorletteWindow& t)
{
    t.Session("expect 1019 Gerät:\n"
              "command 32784\n"
              "expect 1019 Device:\n"
              "expect 1004 Auto-Load on\n"
              "expect 1013 Quit\n"
              "close\n"
              "gone\n",
              false);
    t.LanguageNowStored(Language::English);
    // the next start reads the language from the registry
    t.Session("expect 1019 Device:\n"
              "expect 1014 Auto-Load\n"
              "expect 1011 Help...\n"
              "close\n"
              "gone\n",
              false);
}

const std::vector<WindowCase> kCases = {
    {"FindsTheDeviceAndShowsItsIdentification", Language::English, &FindsTheDeviceAndShowsItsIdentification},
    {"LoadsAnArmedFile", Language::English, &LoadsAnArmedFile},
    {"ReadsTheFlashIntoAFile", Language::English, &ReadsTheFlashIntoAFile},
    {"LoadsAnArmedFileOfAnyName", Language::English,
     [](CorletteWindow& t) { LoadsAnArmedFileNamed(t, kAnyNameFirmware); }},
    {"ReadsTheFlashIntoAFileOfAnyName", Language::English,
     [](CorletteWindow& t) { ReadsTheFlashIntoAFileNamed(t, kAnyNameReadout); }},
    {"ComparesAFileWithTheFlash", Language::English, &ComparesAFileWithTheFlash},
    {"RefusesEscAndTheCloseBoxDuringALoad", Language::English, &RefusesEscAndTheCloseBoxDuringALoad},
    {"EscAndTheCloseBoxAskWhetherToStopAReadout", Language::English, &EscAndTheCloseBoxAskWhetherToStopAReadout},
    {"LanguageSwitchSurvivesARestart", Language::German, &LanguageSwitchSurvivesARestart},
};

TEST_P(CorletteWindow, Runs)
{
    GetParam().run(*this);
}

INSTANTIATE_TEST_SUITE_P(Corlette, CorletteWindow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WindowCase>& tested) {
                             return std::string(tested.param.name);
                         });

}  // namespace
