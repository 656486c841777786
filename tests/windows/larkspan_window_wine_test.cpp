// Larkspan.exe under Wine, driven by window-driver.exe as a user drives it: the real window against a simulated
// networked device on 127.0.0.1 hosted by this test. Larkspan.ini in the program's start directory points at
// the device; each case is a script of steps and a check of what the device and the files saw afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "sim/network/larkspan_device_sim.h"
#include "tests/windows/window_runner.h"

namespace {

using namespace std::chrono_literals;
using larkspan_sim::DeviceSimulator;
using larkspan_sim::Fault;
using larkspan_sim::SessionRecord;
using larkspan_sim::SimOptions;
using tool_tests::WindowRun;
using tool_tests::WindowRunner;
using tool_tests::WindowSession;

constexpr auto kDeviceBound = 120s;
constexpr const char* kPassword = "s3cret-pw";
constexpr const char* kTitle = "Larkspan V1.12, 13.04.2017";

std::string Image(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return bytes;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::string Uploaded(const SessionRecord& session)
{
    std::string received;
    for (const auto& page : session.pages) {
        received += page.data;
    }
    return received;
}

class LarkspanWindowUnderWine;

struct WindowCase {
    const char* name;
    /// The device's behaviour; its port is always chosen free on 127.0.0.1.
    std::function<void(SimOptions&)> device;
    /// Writes the files the case needs into the start folder and gives the script; "{port}" is filled in.
    std::function<std::string(LarkspanWindowUnderWine&)> script;
    std::function<void(LarkspanWindowUnderWine&, const WindowRun&)> check;
};

void PrintTo(const WindowCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class LarkspanWindowUnderWine : public ::testing::TestWithParam<WindowCase> {
protected:
    void SetUp() override
    {
        std::string problem;
        m_runner = WindowRunner::FromEnvironment(problem);
        ASSERT_TRUE(m_runner.has_value()) << problem;
        const char* program = std::getenv("QV_LARKSPAN_WINDOW");
        ASSERT_NE(program, nullptr) << "QV_LARKSPAN_WINDOW names Larkspan.exe";
        m_program = program;

        std::string folder = (std::filesystem::temp_directory_path() / "larkspan-window-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        m_root = folder;
        m_dir = m_root / "start";
        std::filesystem::create_directories(m_dir);
        std::filesystem::create_directories(m_root / "output");
    }

    void TearDown() override
    {
        m_device.reset();
        if (!m_root.empty() && !HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_root, ignored);
        }
    }

public:
    const std::filesystem::path& Dir() const { return m_dir; }
    std::string WindowsPath(const std::string& name) const { return m_runner->ProgramPath(m_dir / name); }
    DeviceSimulator& Device() { return *m_device; }
    std::string Port() const { return std::to_string(m_device->port()); }
    const SimOptions& Options() const { return m_options; }

    /// The first step: the main window of the program.
    static std::string FindWindow() { return std::string("window Larkspan ") + kTitle + "\n"; }

    /// Steps that log in with `password` as a user does: the login name typed, the password typed, Connect.
    static std::string LogIn(const std::string& password)
    {
        return FindWindow() + "expect 303 {port}\n" + "text 304 qv410\n" + "text 305 " + password + "\n" +
               "click 100\n";
    }

    /// Steps after an accepted login: the box, then the window shows the connection.
    static std::string LoggedIn()
    {
        return "box Notion Login successful!\n"
               "answer 1\n"
               "back\n"
               "expect 100 Disconnect\n"
               "expect-contains 307 AUTHORIZED: qv410\n";
    }

    /// The close box, and the window is gone.
    static std::string CloseWindow() { return "close\ngone\n"; }

    void Run()
    {
        const WindowCase& tested = GetParam();
        m_options.password = kPassword;
        // the device waits for the program as long as a box may stay open on a busy machine
        m_options.clientTimeout = kDeviceBound;
        if (tested.device) {
            tested.device(m_options);
        }
        m_options.port = 0;
        m_device = std::make_unique<DeviceSimulator>(m_options);
        ASSERT_TRUE(m_device->listen());
        ASSERT_TRUE(m_device->start());
        // the login name in the file differs from the one the script types, so that the rewrite shows
        WriteFile(m_dir / "Larkspan.ini", "LANG:en\r\nIP_ADDR:127.0.0.1\r\nPORT:" + Port() +
                                              "\r\nLOGIN:someone\r\nINIPATH:" + m_runner->ProgramPath(m_dir) +
                                              "\r\nDATAPATH:" + m_runner->ProgramPath(m_dir) + "\r\n");

        std::string script = tested.script(*this);
        const std::string slot = "{port}";
        for (size_t at = script.find(slot); at != std::string::npos; at = script.find(slot, at + Port().size())) {
            script.replace(at, slot.size(), Port());
        }
        WindowSession session;
        session.program = m_program;
        session.startDirectory = m_dir;
        session.script = script;
        const WindowRun run = m_runner->Run(session, m_root / "output");
        ASSERT_EQ(run.driver.exitCode, 0) << run.Describe();
        EXPECT_EQ(run.program.exitCode, 0) << run.Describe();
        tested.check(*this, run);
    }

private:
    std::optional<WindowRunner> m_runner;
    std::filesystem::path m_program;
    std::filesystem::path m_root;
    std::filesystem::path m_dir;
    SimOptions m_options;
    std::unique_ptr<DeviceSimulator> m_device;
};

TEST_P(LarkspanWindowUnderWine, Runs)
{
    Run();
}

// ---- the cases ----

std::string LogInAndOut(LarkspanWindowUnderWine&)
{
    return LarkspanWindowUnderWine::LogIn(kPassword) + LarkspanWindowUnderWine::LoggedIn() +
           "click 100\n"
           "box Notion Connection to 127.0.0.1:{port} closed!\n"
           "answer 1\n"
           "back\n"
           "expect 100 Connect\n" +
           LarkspanWindowUnderWine::CloseWindow();
}

void CheckLogIn(LarkspanWindowUnderWine& t, const WindowRun& run)
{
    ASSERT_TRUE(t.Device().waitForSessions(1, kDeviceBound)) << run.Describe();
    EXPECT_EQ(t.Device().sessions().front().credentials, std::vector<std::string>{std::string("qv410/") + kPassword});
    // the accepted login rewrote the file with what it used; the password is nowhere in it
    const std::string ini = ReadFile(t.Dir() / "Larkspan.ini");
    EXPECT_EQ(ini.rfind("LANG:en\r\nIP_ADDR:127.0.0.1\r\nPORT:" + t.Port() + "\r\nLOGIN:qv410\r\n", 0), 0u) << ini;
    EXPECT_EQ(ini.find(kPassword), std::string::npos) << ini;
    // the diagnostics on standard output, the rewritten lines among them, end in exactly CR LF
    EXPECT_NE(run.program.out.find("LOGIN:qv410\r\n"), std::string::npos) << run.Describe();
    EXPECT_EQ(run.program.out.find("\r\r\n"), std::string::npos) << run.Describe();
}

constexpr size_t kUploadSize = 1000;  // whole pages and a part

// a folder and file names with "ä", "Ü", a space and CJK letters, which the window takes from its file dialog
const std::string kAnyNameUpload = tool_tests::AnyNameFolder() + "Gerät 固件.spic32";
const std::string kAnyNameBackup = tool_tests::AnyNameFolder() + "Sicherung Ü 配置.qvconf";

std::string UploadFile(LarkspanWindowUnderWine& t, const std::string& name)
{
    std::filesystem::create_directories((t.Dir() / name).parent_path());
    WriteFile(t.Dir() / name, Image(kUploadSize));
    return LarkspanWindowUnderWine::LogIn(kPassword) + LarkspanWindowUnderWine::LoggedIn() +
           "click 101\n"
           "file " + t.WindowsPath(name) + "\n"
           "box Notion Size 1000 Byte\n"
           "answer 1\n"
           "box Notion uploaded\n"
           "answer 1\n"
           "back\n"
           "expect 101 Upload\n"
           "expect 100 Connect\n" +
           LarkspanWindowUnderWine::CloseWindow();
}

std::string Upload(LarkspanWindowUnderWine& t)
{
    return UploadFile(t, "fw.spic32");
}

void CheckUpload(LarkspanWindowUnderWine& t, const WindowRun& run)
{
    ASSERT_TRUE(t.Device().waitForSessions(1, kDeviceBound)) << run.Describe();
    const SessionRecord session = t.Device().sessions().front();
    EXPECT_EQ(session.modeRequests, std::vector<std::string>{"USERMODE:NetLoad"});
    EXPECT_EQ(Uploaded(session), Image(kUploadSize));  // every byte of the file, in order, nothing more
    EXPECT_TRUE(session.endBlock);
    EXPECT_TRUE(session.errors.empty()) << session.errors.front();
}

std::string DownloadFile(LarkspanWindowUnderWine& t, const std::string& name)
{
    std::filesystem::create_directories((t.Dir() / name).parent_path());
    return LarkspanWindowUnderWine::LogIn(kPassword) + LarkspanWindowUnderWine::LoggedIn() +
           "click 103\n"
           "file " + t.WindowsPath(name) + "\n"
           "box Notion closed again!\n"
           "answer 1\n"
           "back\n"
           "expect 103 Download\n"
           "expect 100 Connect\n" +
           LarkspanWindowUnderWine::CloseWindow();
}

std::string Download(LarkspanWindowUnderWine& t)
{
    return DownloadFile(t, "backup.qvconf");
}

void CheckDownloadInto(LarkspanWindowUnderWine& t, const WindowRun& run, const std::string& name)
{
    ASSERT_TRUE(t.Device().waitForSessions(1, kDeviceBound)) << run.Describe();
    EXPECT_EQ(t.Device().sessions().front().modeRequests, std::vector<std::string>{"USERMODE:ReadConf"});
    // each page the device sent, as one record with its line end
    std::string expected;
    for (const std::string& page : t.Options().configPages) {
        expected += page + "\r\n";
    }
    EXPECT_EQ(ReadFile(t.Dir() / name), expected);
}

void CheckDownload(LarkspanWindowUnderWine& t, const WindowRun& run)
{
    CheckDownloadInto(t, run, "backup.qvconf");
}

std::string WrongPassword(LarkspanWindowUnderWine&)
{
    // text 22, then the program starts anew and this window closes; the new one is closed by the close box
    return LarkspanWindowUnderWine::LogIn("not-the-password") +
           "box Error Login rejected!\\nWrong user name or password!\\nConnection closed!\n"
           "answer 1\n"
           "back\n"
           "gone\n" +
           LarkspanWindowUnderWine::FindWindow() + "expect 100 Connect\n" + LarkspanWindowUnderWine::CloseWindow();
}

void CheckWrongPassword(LarkspanWindowUnderWine& t, const WindowRun& run)
{
    ASSERT_TRUE(t.Device().waitForSessions(1, kDeviceBound)) << run.Describe();
    EXPECT_EQ(t.Device().sessions().front().credentials,
              std::vector<std::string>{"qv410/not-the-password"});
    // a refused login leaves the file as it was
    EXPECT_NE(ReadFile(t.Dir() / "Larkspan.ini").find("LOGIN:someone\r\n"), std::string::npos);
}

constexpr size_t kLongUploadPages = 512;

std::string StopDuringUpload(LarkspanWindowUnderWine& t)
{
    WriteFile(t.Dir() / "big.spic32", Image(kLongUploadPages * 128));
    return LarkspanWindowUnderWine::LogIn(kPassword) + LarkspanWindowUnderWine::LoggedIn() +
           "click 101\n"
           "file " + t.WindowsPath("big.spic32") + "\n"
           "box Notion Upload now?\n"
           "answer 1\n"
           "back\n"
           // the caption counts 512-byte units, each for four pages; then Esc asks, and No lets the upload go
           // on
           "expect 101 2\n"
           // another command waits: a word in the status bar says why
           "click 103\n"
           "expect-contains 900 Esc stops it.\n"
           "command 2\n"
           "box Notion Stop the transfer?\n"
           "answer 7\n"
           "back\n"
           "expect 101 4\n"
           // the close box asks too; Yes stops the upload, and the window closes once it has ended
           "close\n"
           "box Notion Stop the transfer?\n"
           "answer 6\n"
           "box Error Transfer stopped!\n"
           "answer 1\n"
           "back\n"
           "gone\n";
}

void CheckStopped(LarkspanWindowUnderWine& t, const WindowRun& run)
{
    ASSERT_TRUE(t.Device().waitForSessions(1, kDeviceBound)) << run.Describe();
    const SessionRecord session = t.Device().sessions().front();
    const std::string received = Uploaded(session);
    EXPECT_GE(session.pages.size(), 16u);  // the caption read 4
    EXPECT_LT(session.pages.size(), kLongUploadPages);
    EXPECT_EQ(received, Image(kLongUploadPages * 128).substr(0, received.size()));
    EXPECT_FALSE(session.endBlock);
}

std::string StopDuringLogin(LarkspanWindowUnderWine&)
{
    // the device asks for the login again every two seconds: Esc asks, Yes ends the login at once
    return LarkspanWindowUnderWine::LogIn(kPassword) +
           "command 2\n"
           "box Notion Stop the login?\n"
           "answer 6\n"
           "box Error Login stopped!\\nConnection closed!\n"
           "answer 1\n"
           "back\n"
           "expect 100 Connect\n" +
           LarkspanWindowUnderWine::CloseWindow();
}

void CheckLoginStopped(LarkspanWindowUnderWine& t, const WindowRun& run)
{
    // the connection was closed: the device's session has ended, long before its own bound
    ASSERT_TRUE(t.Device().waitForSessions(1, kDeviceBound)) << run.Describe();
    EXPECT_LE(t.Device().sessions().front().credentials.size(), 2u);
    // a stopped login leaves the file as it was
    EXPECT_NE(ReadFile(t.Dir() / "Larkspan.ini").find("LOGIN:someone\r\n"), std::string::npos);
}

std::string SwitchToGerman(LarkspanWindowUnderWine&)
{
    // the choice rewrites the file, starts the program anew and closes this window
    return LarkspanWindowUnderWine::FindWindow() +
           "expect-row 308 1\n"
           "row 308 0\n"
           "gone\n"
           "window Larkspan -\n"
           "expect 100 Verbinden\n"
           "expect 201 IP-Adresse oder Host-Name\n"
           "expect-row 308 0\n" +
           LarkspanWindowUnderWine::CloseWindow();
}

void CheckGerman(LarkspanWindowUnderWine& t, const WindowRun& run)
{
    const std::string ini = ReadFile(t.Dir() / "Larkspan.ini");
    EXPECT_EQ(ini.rfind("LANG:de\r\nIP_ADDR:127.0.0.1\r\nPORT:" + t.Port() + "\r\n", 0), 0u) << ini << run.Describe();
    EXPECT_TRUE(t.Device().sessions().empty());
}

const std::vector<WindowCase> kCases = {
    {"LogsInAndOutAndRewritesItsSettings", nullptr, &LogInAndOut, &CheckLogIn},
    {"UploadsEveryByte", nullptr, &Upload, &CheckUpload},
    {"DownloadEqualsTheDevicePages",
     [](SimOptions& options) { options.configPages = DeviceSimulator::samplePages(5); }, &Download,
     &CheckDownload},
    {"UploadsAFileOfAnyName", nullptr, [](LarkspanWindowUnderWine& t) { return UploadFile(t, kAnyNameUpload); },
     &CheckUpload},
    {"DownloadsIntoAFileOfAnyName",
     [](SimOptions& options) { options.configPages = DeviceSimulator::samplePages(5); },
     [](LarkspanWindowUnderWine& t) { return DownloadFile(t, kAnyNameBackup); },
     [](LarkspanWindowUnderWine& t, const WindowRun& run) { CheckDownloadInto(t, run, kAnyNameBackup); }},
    {"RefusesAWrongPasswordAndStartsAnew", nullptr, &WrongPassword, &CheckWrongPassword},
    // a device that takes its time for each page, so that the upload runs while the user asks to stop it
    {"AsksBeforeStoppingAnUpload", [](SimOptions& options) { options.pageDelay = 200ms; }, &StopDuringUpload,
     &CheckStopped},
    {"AsksBeforeStoppingTheLogin", [](SimOptions& options) { options.fault = Fault::SlowRequest; },
     &StopDuringLogin, &CheckLoginStopped},
    {"ChoosingDeutschStartsTheProgramAnewInGerman", nullptr, &SwitchToGerman, &CheckGerman},
};

INSTANTIATE_TEST_SUITE_P(Cases, LarkspanWindowUnderWine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WindowCase>& tested) { return tested.param.name; });

}  // namespace
