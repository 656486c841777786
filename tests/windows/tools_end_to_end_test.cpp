// larkspan-cli and corlette-cli end to end, as a user runs them: the real programs, started as processes,
// against simulated devices hosted by this test (networked devices on 127.0.0.1, bootloaders on
// pseudo-terminals). The same cases serve the Linux programs and the Windows programs under Wine; the
// environment chooses (see ToolRunner). Under Wine the pseudo-terminals are mapped as COM ports.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/bootloader/bootloader_device.h"
#include "sim/network/larkspan_device_sim.h"
#include "tests/windows/tool_runner.h"

namespace {

using namespace std::chrono_literals;
using larkspan_sim::DeviceSimulator;
using larkspan_sim::Fault;
using larkspan_sim::SimOptions;
using sim::bootloader::BootloaderDevice;
using sim::bootloader::DeviceSettings;
using tool_tests::ToolProcess;
using tool_tests::ToolRun;
using tool_tests::ToolRunner;
using tool_tests::WineComPort;
using Bytes = std::vector<uint8_t>;

constexpr auto kRunBound = 180s;  // every run ends long before, even under Wine on a busy machine
constexpr auto kDeviceBound = 120s;
constexpr const char* kPassword = "s3cret-pw";

std::string Describe(const ToolRun& run)
{
    return "exit " + std::to_string(run.exitCode) + "\nstdout:\n" + run.out + "\nstderr:\n" + run.err;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

bool Contains(const Bytes& haystack, const std::string& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

/// Whether the program's output holds `line` as a whole line (ended by LF, or CR LF from a Windows program).
bool HasLine(const std::string& text, const std::string& line)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string current = text.substr(start, end - start);
        if (!current.empty() && current.back() == '\r') {
            current.pop_back();
        }
        if (current == line) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

/// A firmware image the simulated PIC32 device takes as its own: its header names that device.
Bytes CorletteImage(size_t size)
{
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) {
        image[i] = static_cast<uint8_t>((i * 13 + i / 509 + 5) & 0xFF);
    }
    const std::string header = "SPIC32 Quorvane GmbH    ALDERON6-R2     ";
    std::copy(header.begin(), header.end(), image.begin());
    return image;
}

std::string LarkspanImage(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return bytes;
}

class ToolsEndToEnd;
struct ToolCase {
    const char* name;
    std::function<void(ToolsEndToEnd&)> run;
};

void PrintTo(const ToolCase& tested, std::ostream* out)
{
    *out << tested.name;
}

class ToolsEndToEnd : public ::testing::TestWithParam<ToolCase> {
protected:
    void SetUp() override
    {
        std::string problem;
        auto runner = ToolRunner::FromEnvironment(problem);
        ASSERT_TRUE(runner.has_value()) << problem;
        m_runner = *runner;
        static std::atomic<unsigned> counter{0};
        m_dir = std::filesystem::temp_directory_path() /
                ("qv-tools-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(m_dir);
    }

    void TearDown() override
    {
        std::error_code ignored;
        // the COM ports go back to what they were, the last mapped first (the platform tests' fixture maps COM5
        // too)
        while (!m_comPorts.empty()) {
            m_comPorts.pop_back();
        }
        std::filesystem::remove_all(m_dir, ignored);
    }

public:
    bool Wine() const { return m_runner.GetKind() == ToolRunner::Kind::Wine; }

    std::filesystem::path File(const std::string& name) const { return m_dir / name; }
    std::string Arg(const std::string& name) const { return m_runner.ProgramPath(File(name)); }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }
    void Write(const std::string& name, const Bytes& bytes) const
    {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    nlohmann::json Report(const std::string& name) const
    {
        return nlohmann::json::parse(Read(name), nullptr, false);
    }

    DeviceSimulator& AddNetworkDevice(SimOptions options)
    {
        options.password = kPassword;
        m_networkDevices.push_back(std::make_unique<DeviceSimulator>(std::move(options)));
        EXPECT_TRUE(m_networkDevices.back()->start());
        return *m_networkDevices.back();
    }
    static std::string Address(const DeviceSimulator& device)
    {
        return "127.0.0.1:" + std::to_string(device.port());
    }

    BootloaderDevice& AddBootloader()
    {
        m_bootloaders.push_back(std::make_unique<BootloaderDevice>(DeviceSettings{}));
        m_bootloaders.back()->PowerOn();
        return *m_bootloaders.back();
    }
    static Bytes Flash(BootloaderDevice& device)
    {
        Bytes flash;
        device.WithFlash([&flash](Bytes& f) { flash = f; });
        return flash;
    }

    /// The name under which the program reaches `device`: natively its pseudo-terminal's path (or the short
    /// name the port list shows), under Wine the COM port `comNumber` mapped to that pseudo-terminal, written
    /// plainly (COM5) or as a device path (\\.\COM12).
    std::string PortName(const BootloaderDevice& device, int comNumber, bool longForm = false)
    {
        if (!Wine()) {
            if (longForm) {
                return device.PortPath();
            }
            // a short name is one the port list shows, and pseudo-terminals are listed only when named
            std::optional<std::string>& extra = m_extraEnvironment["QV_EXTRA_SERIAL_PORTS"];
            extra = extra ? *extra + ":" + device.PortPath() : device.PortPath();
            return device.PortPath().substr(std::string("/dev/").size());
        }
        m_comPorts.push_back(std::make_unique<WineComPort>(m_runner.WinePrefix(), comNumber, device.PortPath()));
        return m_comPorts.back()->Name(longForm);
    }

    /// Makes the port list show `device`: natively through QV_EXTRA_SERIAL_PORTS, under Wine where Windows'
    /// serial drivers list their ports.
    bool ListPort(const BootloaderDevice& device, int comNumber)
    {
        PortName(device, comNumber);
        if (!Wine()) {
            return true;  // PortName listed it
        }
        const ToolRun added = RunWineProgram(tool_tests::ListComPortCommand(comNumber));
        EXPECT_EQ(added.exitCode, 0) << Describe(added);
        return added.exitCode == 0;
    }

    std::unique_ptr<ToolProcess> Start(const std::string& program, const std::vector<std::string>& arguments)
    {
        auto environment = m_runner.BaseEnvironment();
        environment["LARKSPAN_PASSWORD"] = kPassword;
        for (const auto& [name, value] : m_extraEnvironment) {
            environment[name] = value;
        }
        auto process = std::make_unique<ToolProcess>(m_runner.Command(program, arguments), environment, m_dir);
        EXPECT_TRUE(process->Started());
        return process;
    }
    /// A program of Wine's own (reg), run in the same prefix.
    ToolRun RunWineProgram(const std::vector<std::string>& command)
    {
        const std::vector<std::string> arguments(command.begin() + 1, command.end());
        return Start(command.front(), arguments)->Finish(kRunBound);
    }
    ToolRun Larkspan(const std::vector<std::string>& arguments)
    {
        return Start(m_runner.LarkspanCli(), arguments)->Finish(kRunBound);
    }
    ToolRun Corlette(const std::vector<std::string>& arguments)
    {
        return Start(m_runner.CorletteCli(), arguments)->Finish(kRunBound);
    }
    std::unique_ptr<ToolProcess> StartCorlette(const std::vector<std::string>& arguments)
    {
        return Start(m_runner.CorletteCli(), arguments);
    }

private:
    ToolRunner m_runner;
    std::filesystem::path m_dir;
    std::vector<std::unique_ptr<WineComPort>> m_comPorts;
    std::map<std::string, std::optional<std::string>> m_extraEnvironment;
    std::vector<std::unique_ptr<DeviceSimulator>> m_networkDevices;
    std::vector<std::unique_ptr<BootloaderDevice>> m_bootloaders;
};

// ---- larkspan-cli ----

void UploadToOneDevice(ToolsEndToEnd& t)
{
    DeviceSimulator& device = t.AddNetworkDevice({});
    const std::string image = LarkspanImage(1000);
    t.Write("fw.spic32", image);

    const ToolRun run =
        t.Larkspan({"upload", t.Arg("fw.spic32"), "--host", ToolsEndToEnd::Address(device), "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(Contains(run.out, ToolsEndToEnd::Address(device) + "  ok  1000 bytes in ")) << Describe(run);
    ASSERT_TRUE(device.waitForSessions(1, kDeviceBound));
    const auto session = device.sessions().front();
    EXPECT_EQ(session.credentials, std::vector<std::string>{std::string("qv410/") + kPassword});
    EXPECT_EQ(session.modeRequests, std::vector<std::string>{"USERMODE:NetLoad"});
    std::string received;
    for (const auto& page : session.pages) {
        received += page.data;
    }
    EXPECT_EQ(received, image);  // every byte of the file, in order, nothing more
    EXPECT_TRUE(session.endBlock);
    EXPECT_TRUE(session.errors.empty()) << session.errors.front();
    EXPECT_FALSE(Contains(run.out + run.err, kPassword));
}

void UploadToAFleetWithOneFailing(ToolsEndToEnd& t)
{
    DeviceSimulator& first = t.AddNetworkDevice({});
    SimOptions rejectOptions;
    rejectOptions.fault = Fault::RejectLogin;
    DeviceSimulator& rejecting = t.AddNetworkDevice(rejectOptions);
    SimOptions otherLogin;
    otherLogin.login = "tech2";
    DeviceSimulator& second = t.AddNetworkDevice(otherLogin);
    t.Write("fw.spic32", LarkspanImage(700));
    t.Write("devices.txt", "# service round\n" + ToolsEndToEnd::Address(first) + "\n" +
                               ToolsEndToEnd::Address(rejecting) + "\n" + ToolsEndToEnd::Address(second) +
                               " tech2\n");

    const ToolRun run = t.Larkspan({"upload", t.Arg("fw.spic32"), "--hosts", t.Arg("devices.txt"), "--jobs", "3",
                                    "--lang", "en", "--report", t.Arg("run.json")});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    for (const DeviceSimulator* ok : {&first, &second}) {
        EXPECT_TRUE(Contains(run.out, ToolsEndToEnd::Address(*ok) + "  ok  700 bytes in ")) << Describe(run);
    }
    EXPECT_TRUE(Contains(run.out, ToolsEndToEnd::Address(rejecting) + "  FAILED  Login rejected!"))
        << Describe(run);
    EXPECT_TRUE(Contains(run.out, "3 devices: 2 ok, 1 failed")) << Describe(run);

    const nlohmann::json report = t.Report("run.json");
    ASSERT_TRUE(report.is_object()) << t.Read("run.json");
    EXPECT_EQ(report.value("ok", -1), 2);
    EXPECT_EQ(report.value("failed", -1), 1);
    int failedEntries = 0;
    for (const auto& entry : report.at("devices")) {
        if (entry.value("result", "") == "failed") {
            ++failedEntries;
            EXPECT_EQ(entry.value("port", 0), rejecting.port());
        }
    }
    EXPECT_EQ(failedEntries, 1);
}

void DownloadTheConfiguration(ToolsEndToEnd& t)
{
    SimOptions options;
    options.configPages = DeviceSimulator::samplePages(5);
    DeviceSimulator& device = t.AddNetworkDevice(options);
    t.Write("backup.qvconf", "an older backup");

    const ToolRun run = t.Larkspan(
        {"download", t.Arg("backup.qvconf"), "--host", ToolsEndToEnd::Address(device), "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    // each page the device sent, as one record with its line end
    std::string expected;
    for (const std::string& page : options.configPages) {
        expected += page + "\r\n";
    }
    EXPECT_EQ(t.Read("backup.qvconf"), expected);
    ASSERT_TRUE(device.waitForSessions(1, kDeviceBound));
    EXPECT_EQ(device.sessions().front().modeRequests, std::vector<std::string>{"USERMODE:ReadConf"});
}

// ---- corlette-cli ----

void PortListShowsTheSimulatedPort(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    ASSERT_TRUE(t.ListPort(device, 5));
    const ToolRun run = t.Corlette({"ports"});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(HasLine(run.out, t.PortName(device, 5))) << Describe(run);
}

void InfoShowsTheIdentification(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    const ToolRun run = t.Corlette({"info", "--port", t.PortName(device, 5), "--wait", "60", "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    for (const char* expected : {"Producer: Quorvane GmbH", "Hardware: ALDERON6-R2", "Version: 3.10"}) {
        EXPECT_TRUE(HasLine(run.out, expected)) << expected << "\n" << Describe(run);
    }
}

void LoadWithVerifyLeavesTheFileInFlash(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    const Bytes image = CorletteImage(16 * 1024);
    t.Write("fw.spic32", image);
    const ToolRun run = t.Corlette({"load", t.Arg("fw.spic32"), "--port", t.PortName(device, 5), "--verify",
                                    "--wait", "60", "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(ToolsEndToEnd::Flash(device), image);
    EXPECT_EQ(device.CommandCount("load"), 1u);
    EXPECT_EQ(device.CommandCount("verify"), 1u);
    EXPECT_TRUE(Contains(run.out, "  ok  ")) << Describe(run);
}

void ReadoutWritesTheFlashIntoAFile(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    const Bytes flash = CorletteImage(8192);
    device.WithFlash([&flash](Bytes& f) { f = flash; });
    t.Write("flash.spic32", "an older readout");
    const ToolRun run = t.Corlette(
        {"readout", t.Arg("flash.spic32"), "--port", t.PortName(device, 5), "--wait", "60", "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    const std::string written = t.Read("flash.spic32");
    EXPECT_EQ(Bytes(written.begin(), written.end()), flash);
}

void LoadWhoseBoardVanishesDuringTheCopyIsUnconfirmed(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    device.UpdateSettings([](DeviceSettings& settings) { settings.options["prog.vanish"] = "1"; });
    t.Write("fw.spic32", CorletteImage(8192));
    const ToolRun run = t.Corlette({"load", t.Arg("fw.spic32"), "--port", t.PortName(device, 5), "--wait", "60",
                                    "--lang", "en", "--report", t.Arg("unconfirmed.json")});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(device.CommandCount("prog"), 1u);
    EXPECT_TRUE(Contains(run.out, "FAILED  copied, not confirmed by the device")) << Describe(run);
    const nlohmann::json report = t.Report("unconfirmed.json");
    ASSERT_TRUE(report.is_object()) << t.Read("unconfirmed.json");
    ASSERT_EQ(report.at("devices").size(), 1u);
    EXPECT_EQ(report.at("devices")[0].value("result", ""), "unconfirmed");
}

void ReadoutOfNothingFailsAndKeepsTheOldFile(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    device.UpdateSettings([](DeviceSettings& settings) { settings.options["read.empty"] = "1"; });
    device.WithFlash([](Bytes& f) { f = CorletteImage(8192); });
    t.Write("flash.spic32", "an older readout");
    const ToolRun run = t.Corlette(
        {"readout", t.Arg("flash.spic32"), "--port", t.PortName(device, 5), "--wait", "60", "--lang", "en"});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_TRUE(Contains(run.out, "The device sent nothing.")) << Describe(run);
    EXPECT_EQ(t.Read("flash.spic32"), "an older readout");
}

void CtrlCDuringALoadNeverSendsTheCopyCommand(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    t.Write("fw.spic32", CorletteImage(256 * 1024));
    auto process = t.StartCorlette({"load", t.Arg("fw.spic32"), "--port", t.PortName(device, 5), "--wait", "60",
                                    "--lang", "en", "--report", t.Arg("interrupted.json")});
    // well inside the data phase: the load command went out and blocks are arriving
    ASSERT_TRUE(device.WaitFor(
        [&] { return device.CommandCount("load") == 1 && device.Received().size() > 20 * 1024; }, kDeviceBound));
    // Under Wine a SIGINT to the program's process reaches its console control handler as CTRL_C_EVENT.
    process->Signal(SIGINT);
    const ToolRun run = process->Finish(kRunBound);
    EXPECT_EQ(run.exitCode, 130) << Describe(run);
    EXPECT_EQ(device.CommandCount("prog"), 0u);
    EXPECT_FALSE(Contains(device.Received(), "\rSprog\r"));
    const nlohmann::json report = t.Report("interrupted.json");
    ASSERT_TRUE(report.is_object()) << t.Read("interrupted.json");
    EXPECT_TRUE(report.value("interrupted", false));
    ASSERT_EQ(report.at("devices").size(), 1u);
    EXPECT_EQ(report.at("devices")[0].value("result", ""), "interrupted");
}

void BothFormsOfAPortNameAreAccepted(ToolsEndToEnd& t)
{
    BootloaderDevice& plain = t.AddBootloader();
    BootloaderDevice& devicePath = t.AddBootloader();
    struct Form {
        std::string port;
        BootloaderDevice* device;
    };
    const std::vector<Form> forms = {
        {t.PortName(plain, 5), &plain},             // COM5, or pts/N
        {t.PortName(devicePath, 12, true), &devicePath},  // \\.\COM12, or /dev/pts/N
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.port);
        const ToolRun run = t.Corlette({"info", "--port", form.port, "--wait", "60", "--lang", "en"});
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_TRUE(Contains(run.out, "ALDERON6-R2")) << Describe(run);
        EXPECT_GE(form.device->MenuReplies(), 1u);
    }
}

const std::vector<ToolCase> kCases = {
    {"LarkspanUploadsEveryByteToOneDevice", &UploadToOneDevice},
    {"LarkspanFleetListsTheDeviceThatFailed", &UploadToAFleetWithOneFailing},
    {"LarkspanDownloadEqualsTheDevicePages", &DownloadTheConfiguration},
    {"CorlettePortListShowsThePort", &PortListShowsTheSimulatedPort},
    {"CorletteInfoShowsTheIdentification", &InfoShowsTheIdentification},
    {"CorletteLoadWithVerifyLeavesTheFileInFlash", &LoadWithVerifyLeavesTheFileInFlash},
    {"CorletteReadoutWritesTheFlash", &ReadoutWritesTheFlashIntoAFile},
    {"CorletteLoadWithoutConfirmationIsUnconfirmed", &LoadWhoseBoardVanishesDuringTheCopyIsUnconfirmed},
    {"CorletteReadoutOfNothingFails", &ReadoutOfNothingFailsAndKeepsTheOldFile},
    {"CorletteCtrlCNeverSendsTheCopyCommand", &CtrlCDuringALoadNeverSendsTheCopyCommand},
    {"CorletteTakesBothFormsOfAPortName", &BothFormsOfAPortNameAreAccepted},
};

TEST_P(ToolsEndToEnd, Runs)
{
    GetParam().run(*this);
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolsEndToEnd, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ToolCase>& tested) { return std::string(tested.param.name); });

}  // namespace
