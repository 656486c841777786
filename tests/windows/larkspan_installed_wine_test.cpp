// Larkspan.exe as a Windows user has it: installed from the MSI under Program Files and started as its
// Start-menu entry starts it, in the install folder. Driven by window-driver.exe against a simulated device
// on 127.0.0.1: the settings of a login and of the language switch go to %APPDATA%\Quorvane\Larkspan.ini,
// nothing is written under Program Files, and the next start shows them; an administrator's read-only
// Larkspan.ini in the install folder is read as a preset; settings that cannot be written are told in the
// status line. The package is installed once for all cases and removed afterwards.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "sim/network/larkspan_device_sim.h"
#include "tests/windows/window_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using larkspan_sim::DeviceSimulator;
using larkspan_sim::SimOptions;
using tool_tests::ToolProcess;
using tool_tests::WindowRun;
using tool_tests::WindowRunner;
using tool_tests::WindowSession;

constexpr auto kInstallerBound = 300s;
constexpr auto kDeviceBound = 120s;
constexpr const char* kPassword = "s3cret-pw";
constexpr const char* kTitle = "Larkspan V1.12, 13.04.2017";
/// Steps: the window shows English texts and the login kept from before.
const std::string kShowsTheLogin =
    "expect 100 Connect\n"
    "expect 302 127.0.0.1\n"
    "expect 303 {port}\n"
    "expect 304 qv410\n";
/// The program as the Start-menu entry names it.
constexpr const char* kInstalledProgram = "C:\\Program Files\\Quorvane\\Larkspan.exe";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

/// Every file below `folder` with its size and last change, to show that nothing was written there.
std::map<std::string, std::string> Listing(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::string state = it->is_regular_file() ? std::to_string(it->file_size()) : "folder";
        state += " " + std::to_string(it->last_write_time().time_since_epoch().count());
        files[fs::relative(it->path(), folder).string()] = state;
    }
    return files;
}

/// The package, installed under Wine from the first case on until the cases are done.
class Installation {
public:
    static Installation& Get()
    {
        if (!s_installation) {
            s_installation.reset(new Installation());
        }
        return *s_installation;
    }
    /// Uninstalls, when it was installed.
    static void Remove() { s_installation.reset(); }

    const std::string& Problem() const { return m_problem; }
    const WindowRunner& Runner() const { return *m_runner; }
    /// Program Files\Quorvane in the prefix.
    const fs::path& Folder() const { return m_folder; }
    /// %APPDATA%\Quorvane in the prefix.
    const fs::path& UserFolder() const { return m_userFolder; }
    const fs::path& Output() const { return m_output; }

    ~Installation()
    {
        if (m_installed) {
            std::error_code ignored;
            fs::remove(m_folder / "Larkspan.ini", ignored);
            Msiexec("/x");
        }
        if (!m_output.empty()) {
            std::error_code ignored;
            fs::remove_all(m_output, ignored);
        }
    }

private:
    Installation()
    {
        m_runner = WindowRunner::FromEnvironment(m_problem);
        const char* msi = std::getenv("QV_MSI_FILE");
        if (!m_runner) {
            return;
        }
        if (msi == nullptr || !fs::is_regular_file(msi)) {
            m_problem = "QV_MSI_FILE must name the installer";
            return;
        }
        m_msi = msi;
        const fs::path drive = m_runner->Tools().WinePrefix() / "drive_c";
        m_folder = drive / "Program Files" / "Quorvane";
        const passwd* user = ::getpwuid(::geteuid());
        m_userFolder =
            drive / "users" / (user != nullptr ? user->pw_name : "") / "AppData" / "Roaming" / "Quorvane";
        if (fs::exists(m_folder)) {
            m_problem = "the prefix holds an installation already: " + m_folder.string();
            return;
        }
        std::string output = (fs::temp_directory_path() / "larkspan-installed-XXXXXX").string();
        if (::mkdtemp(output.data()) == nullptr) {
            m_problem = "no output folder";
            return;
        }
        m_output = output;
        const tool_tests::ToolRun installed = Msiexec("/i");
        m_installed = fs::exists(m_folder);
        if (installed.exitCode != 0 || !fs::is_regular_file(m_folder / "Larkspan.exe")) {
            m_problem = "msiexec /i: exit " + std::to_string(installed.exitCode) + "\n" + installed.out +
                        installed.err;
        }
    }

    tool_tests::ToolRun Msiexec(const char* action) const
    {
        ToolProcess msiexec(
            m_runner->Tools().Command("msiexec", {action, m_runner->ProgramPath(m_msi), "/qn"}),
            m_runner->Tools().BaseEnvironment(), m_output);
        return msiexec.Finish(kInstallerBound);
    }

    static std::unique_ptr<Installation> s_installation;

    std::optional<WindowRunner> m_runner;
    std::string m_problem;
    fs::path m_msi;
    fs::path m_folder;
    fs::path m_userFolder;
    fs::path m_output;
    bool m_installed = false;
};

std::unique_ptr<Installation> Installation::s_installation;

/// Removes the package once every case has run.
class InstallationCleanup : public ::testing::Environment {
public:
    void TearDown() override { Installation::Remove(); }
};

const ::testing::Environment* const kCleanup = ::testing::AddGlobalTestEnvironment(new InstallationCleanup);

class InstalledLarkspan : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Installation& installation = Installation::Get();
        ASSERT_TRUE(installation.Problem().empty()) << installation.Problem();
        // every case starts as a user who has never run the program
        std::error_code ignored;
        fs::remove_all(installation.UserFolder(), ignored);
        fs::remove(installation.Folder() / "Larkspan.ini", ignored);
        SimOptions options;
        options.password = kPassword;
        options.clientTimeout = kDeviceBound;
        options.port = 0;
        m_device = std::make_unique<DeviceSimulator>(options);
        ASSERT_TRUE(m_device->listen());
        ASSERT_TRUE(m_device->start());
    }

    void TearDown() override
    {
        m_device.reset();
        const Installation& installation = Installation::Get();
        std::error_code ignored;
        fs::remove(installation.Folder() / "Larkspan.ini", ignored);
        fs::remove_all(installation.UserFolder(), ignored);
    }

    std::string Port() const { return std::to_string(m_device->port()); }
    fs::path UserFile() const { return Installation::Get().UserFolder() / "Larkspan.ini"; }
    fs::path InstalledFile() const { return Installation::Get().Folder() / "Larkspan.ini"; }

    /// Starts the installed program as the Start menu does and carries out `script` ("{port}" filled in).
    WindowRun Start(std::string script) const
    {
        const std::string slot = "{port}";
        for (size_t at = script.find(slot); at != std::string::npos;
             at = script.find(slot, at + Port().size())) {
            script.replace(at, slot.size(), Port());
        }
        WindowSession session;
        session.program = kInstalledProgram;
        session.startDirectory = Installation::Get().Folder();
        session.script = "window Larkspan " + std::string(kTitle) + "\n" + script;
        return Installation::Get().Runner().Run(session, Installation::Get().Output());
    }

    /// Steps that log in as qv410 from the host and port typed in; `connected` and `closed` are the window's
    /// language's texts 16 and 20.
    static std::string LogInAndOut(const char* success, const char* connected, const char* closed,
                                   const char* connect)
    {
        return std::string("text 302 127.0.0.1\n") + "text 303 {port}\n" + "text 304 qv410\n" + "text 305 " +
               kPassword + "\n" + "click 100\n" + "box Notion " + success + "\n" + "answer 1\n" + "back\n" +
               "expect 100 " + connected + "\n" + "click 100\n" + "box Notion " + closed + "\n" +
               "answer 1\n" + "back\n" + "expect 100 " + connect + "\n";
    }

    std::unique_ptr<DeviceSimulator> m_device;
};

TEST_F(InstalledLarkspan, KeepsItsSettingsInAppDataAndTheNextStartShowsThem)
{
    const std::map<std::string, std::string> installed = Listing(Installation::Get().Folder());
    // a first start: German defaults; a login, then the switch to English, which starts the program anew
    const WindowRun first = Start("expect 100 Verbinden\n" +
                                  LogInAndOut("Anmeldung erfolgreich!", "Trennen", "getrennt!", "Verbinden") +
                                  "row 308 1\n"
                                  "gone\n"
                                  "window Larkspan -\n" +
                                  kShowsTheLogin + "close\n" + "gone\n");
    ASSERT_EQ(first.driver.exitCode, 0) << first.Describe();
    EXPECT_EQ(first.program.exitCode, 0) << first.Describe();
    ASSERT_TRUE(m_device->waitForSessions(1, kDeviceBound)) << first.Describe();

    const std::string ini = ReadFile(UserFile());
    EXPECT_EQ(ini.rfind("LANG:en\r\nIP_ADDR:127.0.0.1\r\nPORT:" + Port() + "\r\nLOGIN:qv410\r\n", 0), 0u)
        << ini;
    EXPECT_EQ(ini.find(kPassword), std::string::npos) << ini;
    EXPECT_EQ(Listing(Installation::Get().Folder()), installed)
        << "something was written under Program Files";

    // the diagnostics on standard output: the lines the program wrote, each ending in exactly CR LF
    EXPECT_NE(first.program.out.find("LOGIN:qv410\r\n"), std::string::npos) << first.Describe();
    EXPECT_EQ(first.program.out.find("\r\r\n"), std::string::npos) << first.Describe();

    // started again from the menu: the same settings
    const WindowRun next = Start(kShowsTheLogin + "expect-row 308 1\n" + "close\n" + "gone\n");
    ASSERT_EQ(next.driver.exitCode, 0) << next.Describe();
    EXPECT_EQ(next.program.exitCode, 0) << next.Describe();
    EXPECT_EQ(Listing(Installation::Get().Folder()), installed)
        << "something was written under Program Files";
}

TEST_F(InstalledLarkspan, ReadsAnAdministratorsReadOnlyPresetAndKeepsTheUsersChangesApart)
{
    const std::string preset = "LANG:en\r\nIP_ADDR:127.0.0.1\r\nPORT:" + Port() + "\r\nLOGIN:preset\r\n";
    WriteFile(InstalledFile(), preset);
    // read-only for Windows: the file has no write bit
    fs::permissions(InstalledFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    const std::map<std::string, std::string> installed = Listing(Installation::Get().Folder());

    const WindowRun first = Start(
        "expect 100 Connect\n"
        "expect 302 127.0.0.1\n"
        "expect 303 {port}\n"
        "expect 304 preset\n" +
        LogInAndOut("Login successful!", "Disconnect", "closed!", "Connect") +
        "close\n"
        "gone\n");
    ASSERT_EQ(first.driver.exitCode, 0) << first.Describe();
    EXPECT_EQ(ReadFile(InstalledFile()), preset);
    EXPECT_EQ(Listing(Installation::Get().Folder()), installed);
    const std::string ini = ReadFile(UserFile());
    EXPECT_EQ(ini.rfind("LANG:en\r\nIP_ADDR:127.0.0.1\r\nPORT:" + Port() + "\r\nLOGIN:qv410\r\n", 0), 0u)
        << ini;

    const WindowRun next = Start(
        "expect 100 Connect\n"
        "expect 304 qv410\n"
        "close\n"
        "gone\n");
    ASSERT_EQ(next.driver.exitCode, 0) << next.Describe();
}

TEST_F(InstalledLarkspan, SettingsThatCannotBeWrittenAreToldAndTheLanguageStays)
{
    // the user's own file, read-only: nothing can take the settings
    std::error_code ignored;
    fs::create_directories(Installation::Get().UserFolder(), ignored);
    const std::string own = "LANG:en\r\nIP_ADDR:127.0.0.1\r\nPORT:" + Port() + "\r\nLOGIN:kept\r\n";
    WriteFile(UserFile(), own);
    fs::permissions(UserFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);

    const WindowRun run = Start(
        "expect 304 kept\n"
        "expect-contains 900 Settings are not saved\n"
        "expect-contains 900 Larkspan.ini cannot be written.\n"
        // the switch cannot be kept: the window stays in its language
        "row 308 0\n"
        "expect-row 308 1\n"
        "expect 100 Connect\n"
        "expect-contains 900 Settings are not saved\n"
        "close\n"
        "gone\n");
    EXPECT_EQ(run.driver.exitCode, 0) << run.Describe();
    EXPECT_EQ(ReadFile(UserFile()), own);
    fs::permissions(UserFile(), fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
