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
#include "tests/report_schema/schema_validator.h"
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
// Bounds the waits for something the device must see, while kRunBound limits a whole run of a
// program.
constexpr auto kDeviceBound = 120s;
// AddNetworkDevice gives it to each device and Start puts it into LARKSPAN_PASSWORD, so a run logs
// in without naming it.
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
    // Compares raw bytes, so control characters such as CR can be part of the needle. The needle
    // should be ASCII: a char above 0x7F may be negative and then equals no uint8_t.
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

/// Whether the program's output holds `line` as a whole line (ended by LF, or CR LF from a Windows program).
bool HasLine(const std::string& text, const std::string& line)
{
    // Example: "a\r\nb" is compared as "a" and then "b"; a last line without a line end counts
    // too.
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
        // After a last line without LF this lies beyond the text and ends the loop.
        start = end + 1;
    }
    return false;
}

/// A firmware image the simulated PIC32 device takes as its own: its header names that device.
Bytes CorletteImage(size_t size)
{
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) {
        // 13 times 256 is 0 modulo 256, so without the i / 509 term the bytes would repeat every
        // 256. With it, offsets 300 and 556 differ by one, and blocks in the wrong place are more
        // likely to show in a comparison.
        image[i] = static_cast<uint8_t>((i * 13 + i / 509 + 5) & 0xFF);
    }
    // 40 bytes, padded with spaces, holding the producer and hardware texts that the info case
    // expects. `size` must be at least 40, since the copy below does not check it.
    const std::string header = "SPIC32 Quorvane GmbH    ALDERON6-R2     ";
    std::copy(header.begin(), header.end(), image.begin());
    return image;
}

std::string LarkspanImage(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // Runs 3, 10, 17 and so on; at i = 37 the sum is 262 and wraps to 6. The pattern repeats
        // after 256 bytes.
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return bytes;
}

/// The backup file of a download: each page the device sent, as one record with its line end.
std::string BackupOf(const std::vector<std::string>& pages)
{
    std::string backup;
    for (const std::string& page : pages) {
        backup += page + "\r\n";
    }
    return backup;
}

// Declared ahead because ToolCase holds a function on the fixture, while the fixture takes
// ToolCase as its parameter.
class ToolsEndToEnd;
struct ToolCase {
    const char* name;
    std::function<void(ToolsEndToEnd&)> run;
};

// GoogleTest finds this by its name and signature and prints the case's name in messages, where it
// would otherwise dump the object's bytes.
void PrintTo(const ToolCase& tested, std::ostream* out)
{
    *out << tested.name;
}

// Gives each case a folder of its own, the simulated devices it asks for and the means to run both
// tools against them. The usual order in a case is devices and input files first, then the port
// names, then the run, because PortName and SetVariable affect only programs started after them.
class ToolsEndToEnd : public ::testing::TestWithParam<ToolCase> {
protected:
    void SetUp() override
    {
        std::string problem;
        auto runner = ToolRunner::FromEnvironment(problem);
        ASSERT_TRUE(runner.has_value()) << problem;
        m_runner = *runner;
        // The process id keeps test processes running side by side apart, the counter the cases
        // within one process.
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

    /// `name` in the test's folder; a name may hold folders ("a/b.txt"), which are made.
    std::filesystem::path File(const std::string& name) const
    {
        // Only the folders are made, not the file. Some cases use this to get an empty folder:
        // they pass a made-up file name and take its parent.
        const std::filesystem::path path = m_dir / name;
        std::filesystem::create_directories(path.parent_path());
        return path;
    }
    // Goes through File, so the folder of an output file exists before the program is told to
    // write there.
    std::string Arg(const std::string& name) const { return m_runner.ProgramPath(File(name)); }

    void Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // ASSERT in a helper leaves just this helper; the case itself goes on with the failure
        // recorded.
        ASSERT_TRUE(out.good()) << name;
    }
    void Write(const std::string& name, const Bytes& bytes) const
    {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string Read(const std::string& name) const
    {
        // A missing file reads as an empty string, which Report then finds to be no valid JSON.
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    /// The report `name`, checked against the reports' schema.
    nlohmann::json Report(const std::string& name) const
    {
        // With exceptions off, text that is no JSON gives a discarded value. Callers therefore
        // assert is_object() before they use at(), which throws when a key is missing.
        const nlohmann::json report = nlohmann::json::parse(Read(name), nullptr, false);
        // An empty fault text means that the report keeps to the schema.
        EXPECT_EQ(report_schema::FaultText(report_schema::ValidateReport(report)), "") << name;
        return report;
    }

    /// An environment variable for the programs started from now on.
    void SetVariable(const std::string& name, const std::string& value) { m_extraEnvironment[name] = value; }

    DeviceSimulator& AddNetworkDevice(SimOptions options)
    {
        // Replaces whatever password the options held, so that it matches the one Start gives to
        // the programs.
        options.password = kPassword;
        // The vector holds pointers, so the references returned earlier stay valid when more
        // devices are added.
        m_networkDevices.push_back(std::make_unique<DeviceSimulator>(std::move(options)));
        EXPECT_TRUE(m_networkDevices.back()->start());
        return *m_networkDevices.back();
    }
    static std::string Address(const DeviceSimulator& device)
    {
        // The port is asked of the device, so this is to be used once AddNetworkDevice has started
        // it.
        return "127.0.0.1:" + std::to_string(device.port());
    }

    BootloaderDevice& AddBootloader(const DeviceSettings& settings = {})
    {
        m_bootloaders.push_back(std::make_unique<BootloaderDevice>(settings));
        // Switched on before the case gets it, so that the program finds a device that can answer.
        m_bootloaders.back()->PowerOn();
        return *m_bootloaders.back();
    }
    static Bytes Flash(BootloaderDevice& device)
    {
        Bytes flash;
        // Copies the flash within the callback and gives the case a snapshot to compare.
        device.WithFlash([&flash](Bytes& f) { flash = f; });
        return flash;
    }

    /// The name under which the program reaches `device`: natively its pseudo-terminal's path (or the short
    /// name the port list shows), under Wine the COM port `comNumber` mapped to that pseudo-terminal, written
    /// plainly (COM5) or as a device path (\\.\COM12).
    std::string PortName(const BootloaderDevice& device, int comNumber, bool longForm = false)
    {
        // Each call has an effect: natively the short form adds to the environment, under Wine
        // another mapping is made. A case needing the name for several runs can call once and keep
        // the result.
        if (!Wine()) {
            if (longForm) {
                return device.PortPath();
            }
            // a short name is one the port list shows, and pseudo-terminals are listed only when named
            std::optional<std::string>& extra = m_extraEnvironment["QV_EXTRA_SERIAL_PORTS"];
            // The paths are joined by colons: a first device gives "/dev/pts/3", a second makes it
            // "/dev/pts/3:/dev/pts/4".
            extra = extra ? *extra + ":" + device.PortPath() : device.PortPath();
            // Example: "/dev/pts/3" becomes "pts/3". The path must begin with /dev/, as the prefix
            // is cut by its length alone.
            return device.PortPath().substr(std::string("/dev/").size());
        }
        // Kept until TearDown, since the mapping goes when the object does.
        m_comPorts.push_back(std::make_unique<WineComPort>(m_runner.WinePrefix(), comNumber, device.PortPath()));
        return m_comPorts.back()->Name(longForm);
    }

    /// Makes the port list show `device`: natively through QV_EXTRA_SERIAL_PORTS, under Wine where Windows'
    /// serial drivers list their ports.
    bool ListPort(const BootloaderDevice& device, int comNumber)
    {
        // Called for its effect; the name it returns is not needed here.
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
        // Applied last, so a variable set by the case wins over the ones above. The case with a
        // password file relies on this to put a wrong password into LARKSPAN_PASSWORD.
        for (const auto& [name, value] : m_extraEnvironment) {
            environment[name] = value;
        }
        // The output files go into the case's folder and are removed with it. The program starts
        // in the test's own working directory, so cases pass full paths.
        auto process = std::make_unique<ToolProcess>(m_runner.Command(program, arguments), environment, m_dir);
        EXPECT_TRUE(process->Started());
        return process;
    }
    /// A program of Wine's own (reg), run in the same prefix.
    ToolRun RunWineProgram(const std::vector<std::string>& command)
    {
        // The first entry is the program and the rest its arguments, so `command` must not be
        // empty. Start puts "wine" in front of it.
        const std::vector<std::string> arguments(command.begin() + 1, command.end());
        // The temporary process object lives to the end of this statement, long enough for Finish
        // to collect the end and read the output.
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
    // Returns while the program still runs, so that the case can signal it or change the port
    // meanwhile. If a failed ASSERT leaves the case first, the object's destructor kills the
    // program.
    std::unique_ptr<ToolProcess> StartCorlette(const std::vector<std::string>& arguments)
    {
        return Start(m_runner.CorletteCli(), arguments);
    }

private:
    // A native runner without tool paths until SetUp replaces it.
    ToolRunner m_runner;
    std::filesystem::path m_dir;
    // In the order of mapping, on which TearDown depends.
    std::vector<std::unique_ptr<WineComPort>> m_comPorts;
    std::map<std::string, std::optional<std::string>> m_extraEnvironment;
    std::vector<std::unique_ptr<DeviceSimulator>> m_networkDevices;
    std::vector<std::unique_ptr<BootloaderDevice>> m_bootloaders;
};

// ---- larkspan-cli ----

void UploadToOneDevice(ToolsEndToEnd& t)
{
    DeviceSimulator& device = t.AddNetworkDevice({});
    // 1000 bytes are seven pages of 128 bytes and a last one of 104, so the part page at the end
    // is covered too.
    const std::string image = LarkspanImage(1000);
    t.Write("fw.spic32", image);

    const ToolRun run =
        t.Larkspan({"upload", t.Arg("fw.spic32"), "--host", ToolsEndToEnd::Address(device), "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    // The text stops before the duration, which differs from run to run.
    EXPECT_TRUE(Contains(run.out, ToolsEndToEnd::Address(device) + "  ok  1000 bytes in ")) << Describe(run);
    // The device may record the end of the session slightly after the program has exited, so the
    // case waits before it reads the record.
    ASSERT_TRUE(device.waitForSessions(1, kDeviceBound));
    const auto session = device.sessions().front();
    // Compares the whole list: one login attempt and no second one. The login name is the tool's
    // default, as the command line gives none.
    EXPECT_EQ(session.credentials, std::vector<std::string>{std::string("qv410/") + kPassword});
    EXPECT_EQ(session.modeRequests, std::vector<std::string>{"USERMODE:NetLoad"});
    std::string received;
    for (const auto& page : session.pages) {
        received += page.data;
    }
    EXPECT_EQ(received, image);  // every byte of the file, in order, nothing more
    EXPECT_TRUE(session.endBlock);
    // The streamed text is evaluated only on failure, when the list has a first entry.
    EXPECT_TRUE(session.errors.empty()) << session.errors.front();
    // The password must show up neither in the results nor in the messages.
    EXPECT_FALSE(Contains(run.out + run.err, kPassword));
}

void UploadToAFleetWithOneFailing(ToolsEndToEnd& t)
{
    DeviceSimulator& first = t.AddNetworkDevice({});
    SimOptions rejectOptions;
    rejectOptions.fault = Fault::RejectLogin;
    DeviceSimulator& rejecting = t.AddNetworkDevice(rejectOptions);
    SimOptions otherLogin;
    // This device accepts another login name, which its line in the device list has to supply.
    otherLogin.login = "tech2";
    DeviceSimulator& second = t.AddNetworkDevice(otherLogin);
    t.Write("fw.spic32", LarkspanImage(700));
    // A comment line, then one address per line; the last also carries the login name for that
    // device alone.
    t.Write("devices.txt", "# service round\n" + ToolsEndToEnd::Address(first) + "\n" +
                               ToolsEndToEnd::Address(rejecting) + "\n" + ToolsEndToEnd::Address(second) +
                               " tech2\n");

    const ToolRun run = t.Larkspan({"upload", t.Arg("fw.spic32"), "--hosts", t.Arg("devices.txt"), "--jobs", "3",
                                    "--lang", "en", "--report", t.Arg("run.json")});
    // One refused login makes the exit code 1, though the other two devices were served.
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    for (const DeviceSimulator* ok : {&first, &second}) {
        EXPECT_TRUE(Contains(run.out, ToolsEndToEnd::Address(*ok) + "  ok  700 bytes in ")) << Describe(run);
    }
    EXPECT_TRUE(Contains(run.out, ToolsEndToEnd::Address(rejecting) + "  FAILED  Login rejected!"))
        << Describe(run);
    EXPECT_TRUE(Contains(run.out, "3 devices: 2 ok, 1 failed")) << Describe(run);

    const nlohmann::json report = t.Report("run.json");
    ASSERT_TRUE(report.is_object()) << t.Read("run.json");
    // The default of -1 makes a missing count fail instead of passing for a real one.
    EXPECT_EQ(report.at("counts").value("ok", -1), 2);
    EXPECT_EQ(report.at("counts").value("failed", -1), 1);
    int failedEntries = 0;
    for (const auto& entry : report.at("devices")) {
        if (entry.value("result", "") == "failed") {
            ++failedEntries;
            EXPECT_EQ(entry.at("id").value("port", 0), rejecting.port());
        }
    }
    // Without this count a report that lists no failed device at all would pass the loop above.
    EXPECT_EQ(failedEntries, 1);
}

void DownloadTheConfiguration(ToolsEndToEnd& t)
{
    SimOptions options;
    options.configPages = DeviceSimulator::samplePages(5);
    DeviceSimulator& device = t.AddNetworkDevice(options);
    // An existing file shows that the download replaces the content: anything left of it would
    // break the comparison below.
    t.Write("backup.qvconf", "an older backup");

    const ToolRun run = t.Larkspan(
        {"download", t.Arg("backup.qvconf"), "--host", ToolsEndToEnd::Address(device), "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(t.Read("backup.qvconf"), BackupOf(options.configPages));
    ASSERT_TRUE(device.waitForSessions(1, kDeviceBound));
    EXPECT_EQ(device.sessions().front().modeRequests, std::vector<std::string>{"USERMODE:ReadConf"});
}

// Every kind of file a run names, in folders and files whose names hold "ä", "Ü", a space and CJK letters: the
// programs reach them by the names given (on Windows as UTF-16, never through the ANSI code page).
std::string AnyName(const std::string& name)
{
    // Relative to the case's folder; Write and Arg make the folder through File when the name is
    // first used.
    return tool_tests::AnyNameFolder() + name;
}

void UploadAndDownloadUnderAnyName(ToolsEndToEnd& t)
{
    SimOptions options;
    // Set before the upload because one device serves both runs: the upload ignores the pages, the
    // download fetches them.
    options.configPages = DeviceSimulator::samplePages(3);
    DeviceSimulator& device = t.AddNetworkDevice(options);
    const std::string image = LarkspanImage(700);
    const std::string firmware = AnyName("Gerät.spic32");
    const std::string inventory = AnyName("Geräte Ü.txt");
    const std::string passwordFile = AnyName("Paßwort 密码.txt");
    const std::string report = AnyName("Bericht ä 報告.json");
    const std::string backup = AnyName("Sicherung Ü 配置.qvconf");
    t.Write(firmware, image);
    t.Write(inventory, ToolsEndToEnd::Address(device) + "\n");
    t.Write(passwordFile, std::string(kPassword) + "\n");
    t.SetVariable("LARKSPAN_PASSWORD", "not-the-password");  // only the file holds the right one

    const ToolRun upload = t.Larkspan({"upload", t.Arg(firmware), "--hosts", t.Arg(inventory), "--password-file",
                                       t.Arg(passwordFile), "--report", t.Arg(report), "--lang", "en"});
    ASSERT_EQ(upload.exitCode, 0) << Describe(upload);
    // The download has not run yet, so the first session is the upload's.
    ASSERT_TRUE(device.waitForSessions(1, kDeviceBound));
    const auto session = device.sessions().front();
    std::string received;
    for (const auto& page : session.pages) {
        received += page.data;
    }
    EXPECT_EQ(received, image);
    const nlohmann::json written = t.Report(report);
    ASSERT_TRUE(written.is_object()) << t.Read(report);
    // The report gives the name just as it stood on the command line, under Wine the Z: path with
    // backslashes. The letters outside ASCII must come through unchanged.
    EXPECT_EQ(written.at("file").value("name", ""), t.Arg(firmware));
    EXPECT_EQ(written.at("file").value("size", -1), 700);

    // The wrong password is still in the environment, so this login also succeeds only through the
    // file.
    const ToolRun download = t.Larkspan({"download", t.Arg(backup), "--host", ToolsEndToEnd::Address(device),
                                         "--password-file", t.Arg(passwordFile), "--lang", "en"});
    ASSERT_EQ(download.exitCode, 0) << Describe(download);
    EXPECT_EQ(t.Read(backup), BackupOf(options.configPages));
}

void DownloadIntoALongPath(ToolsEndToEnd& t)
{
    SimOptions options;
    options.configPages = DeviceSimulator::samplePages(3);
    DeviceSimulator& device = t.AddNetworkDevice(options);
    const std::string backup = tool_tests::LongFolder() + "backup.qvconf";
    t.Write(backup, "an older backup");  // makes the folders
    // Makes sure the case tests what it claims: the path has to be well beyond the 260 characters
    // of Windows' classic limit. LongFolder alone has 330 bytes.
    ASSERT_GT(t.Arg(backup).size(), 300u);

    const ToolRun run =
        t.Larkspan({"download", t.Arg(backup), "--host", ToolsEndToEnd::Address(device), "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(t.Read(backup), BackupOf(options.configPages));
}

// ---- corlette-cli ----

void PortListShowsTheSimulatedPort(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    // Must come before the run, which gets the list of extra ports from its environment or from
    // the registry when it starts.
    ASSERT_TRUE(t.ListPort(device, 5));
    const ToolRun run = t.Corlette({"ports"});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    // Compares the whole line, so nothing may follow the name. Calling PortName again is harmless:
    // the run is over, and under Wine the second mapping leads to the same pseudo-terminal.
    EXPECT_TRUE(HasLine(run.out, t.PortName(device, 5))) << Describe(run);
}

// The simulated device behind a USB adapter with a serial number: natively a sysfs tree the test builds gives
// its pseudo-terminal the adapter's identity; under Wine, the device entry SetupAPI reads from the registry
// (Wine keeps it there as Windows does) names COM8.
void APortIsFoundByItsAdaptersSerialNumber(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    ASSERT_TRUE(t.ListPort(device, 8));
    // Maps the port a second time after ListPort; TearDown takes both mappings back in reverse
    // order.
    const std::string name = t.PortName(device, 8);
    // The last part of the key is the adapter's serial number, the part before it the vendor and
    // product IDs.
    const std::string key = "HKLM\\System\\CurrentControlSet\\Enum\\USB\\VID_0403&PID_6015\\QV7E2E08";
    std::string expected = name + "  USB 0403:6015  Quorvane Station Adapter  usb-serial:QV7E2E08";
    if (t.Wine()) {
        // The line differs from the native one because the registry entries below supply a
        // friendly name and a manufacturer, while the native tree supplies a manufacturer and a
        // product.
        expected = name + "  Station Port (COM8)  USB 0403:6015  Quorvane  usb-serial:QV7E2E08";
        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"reg", "add", key, "/v", "ClassGUID", "/t", "REG_SZ", "/d",
                  "{4d36e978-e325-11ce-bfc1-08002be10318}", "/f"},
                 {"reg", "add", key, "/v", "FriendlyName", "/t", "REG_SZ", "/d", "Station Port (COM8)", "/f"},
                 {"reg", "add", key, "/v", "Mfg", "/t", "REG_SZ", "/d", "Quorvane", "/f"},
                 {"reg", "add", key + "\\Device Parameters", "/v", "PortName", "/t", "REG_SZ", "/d", "COM8",
                  "/f"}}) {
            const ToolRun added = t.RunWineProgram(command);
            ASSERT_EQ(added.exitCode, 0) << Describe(added);
        }
    } else {
        // Example: "/dev/pts/3" gives "3", the name the port gets in the tree below.
        const std::string number = device.PortPath().substr(device.PortPath().rfind('/') + 1);
        // Makes the adapter's folder; the file idVendor itself is written further down.
        const std::filesystem::path usb = t.File("sys/devices/usb1/1-4/idVendor").parent_path();
        const std::filesystem::path tty = usb / "1-4:1.0" / "tty" / number;
        std::filesystem::create_directories(tty);
        std::filesystem::create_directories(t.File("sys/class/tty/x").parent_path());
        // Each value ends in a line feed, as the attribute files of the real sysfs do.
        for (const auto& [attribute, value] :
             std::vector<std::pair<std::string, std::string>>{{"idVendor", "0403\n"},
                                                              {"idProduct", "6015\n"},
                                                              {"manufacturer", "Quorvane\n"},
                                                              {"product", "Station Adapter\n"},
                                                              {"serial", "QV7E2E08\n"}}) {
            t.Write("sys/devices/usb1/1-4/" + attribute, value);
        }
        // Relative to the folder that holds the link: from 1-4:1.0/tty/3 two steps up lead to the
        // interface folder 1-4:1.0, whose parent holds the attributes.
        std::filesystem::create_directory_symlink("../..", tty / "device");
        // The class folder holds a link to the port's place in the device tree, as in the real
        // sysfs.
        std::filesystem::create_directory_symlink(tty, t.File("sys/class/tty/" + number));
        t.SetVariable("QV_SYSFS_ROOT", t.File("sys").string());
        // An existing but empty folder, so that the links of the machine running the test play no
        // part.
        t.SetVariable("QV_SERIAL_BY_ID_FOLDER", t.File("by-id/x").parent_path().string());
    }

    const ToolRun listing = t.Corlette({"ports"});
    EXPECT_EQ(listing.exitCode, 0) << Describe(listing);
    EXPECT_TRUE(HasLine(listing.out, expected)) << expected << "\n" << Describe(listing);
    // The serial number is typed in lower case although the adapter has capitals: the match must
    // not depend on case.
    const ToolRun info =
        t.Corlette({"info", "--port", "usb-serial:qv7e2e08", "--wait", "60", "--lang", "en"});
    EXPECT_EQ(info.exitCode, 0) << Describe(info);
    // The program names the port it resolved the serial number to, which shows that it reached
    // this device.
    EXPECT_TRUE(HasLine(info.out, "port: " + name)) << Describe(info);
    // A number no adapter has must end with exit 2, and the message repeats it as typed and lists
    // what is present.
    const ToolRun unknown =
        t.Corlette({"info", "--port", "usb-serial:A600XYZ", "--wait", "60", "--lang", "en"});
    EXPECT_EQ(unknown.exitCode, 2) << Describe(unknown);
    EXPECT_TRUE(Contains(unknown.err, "no port has the USB serial number A600XYZ (present: QV7E2E08)"))
        << Describe(unknown);
    // The registry belongs to the prefix and outlives the case, while the native tree goes with
    // the folder. The checks since the listing are EXPECTs, so a failed one does not skip this
    // removal.
    if (t.Wine()) {
        const ToolRun removed = t.RunWineProgram({"reg", "delete", key, "/f"});
        EXPECT_EQ(removed.exitCode, 0) << Describe(removed);
    }
}

void InfoShowsTheIdentification(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    const ToolRun run = t.Corlette({"info", "--port", t.PortName(device, 5), "--wait", "60", "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    // The three lines come from what the simulated device reports about itself with its default
    // settings.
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
    // Compares the complete flash with the image, so extra bytes after the end would fail as well
    // as wrong ones.
    EXPECT_EQ(ToolsEndToEnd::Flash(device), image);
    // Exactly one load and one verify: a repeated load would leave the same flash and would show
    // only here.
    EXPECT_EQ(device.CommandCount("load"), 1u);
    EXPECT_EQ(device.CommandCount("verify"), 1u);
    EXPECT_TRUE(Contains(run.out, "  ok  ")) << Describe(run);
}

// "-" reads the file from standard input to its end before the device is touched; an empty one is refused
// by its name.
void AnEmptyStandardInputIsRefusedByItsName(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    // ToolProcess opens /dev/null as standard input, so "-" reads an empty file.
    const ToolRun run = t.Corlette({"load", "-", "--port", t.PortName(device, 5), "--wait", "5", "--lang", "en"});
    EXPECT_EQ(run.exitCode, 2) << Describe(run);
    EXPECT_TRUE(Contains(run.err, "The file is empty: -")) << Describe(run);
    // The refusal has to come before the port is used: not one byte may have reached the device.
    EXPECT_TRUE(device.Received().empty());
}

void ReadoutWritesTheFlashIntoAFile(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    const Bytes flash = CorletteImage(8192);
    // Puts the content straight into the simulated flash, so the case does not depend on a load
    // that works.
    device.WithFlash([&flash](Bytes& f) { f = flash; });
    // The older content has to be gone after the readout.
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
    // Makes the simulated board disappear once it has been told to copy, so that no confirmation
    // arrives.
    device.UpdateSettings([](DeviceSettings& settings) { settings.options["prog.vanish"] = "1"; });
    t.Write("fw.spic32", CorletteImage(8192));
    const ToolRun run = t.Corlette({"load", t.Arg("fw.spic32"), "--port", t.PortName(device, 5), "--wait", "60",
                                    "--lang", "en", "--report", t.Arg("unconfirmed.json")});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    // The copy command did reach the device, so the chip may hold the new program. That is why the
    // result is neither a success nor a plain failure.
    EXPECT_EQ(device.CommandCount("prog"), 1u);
    EXPECT_TRUE(Contains(run.out, "FAILED  copied, not confirmed by the device")) << Describe(run);
    const nlohmann::json report = t.Report("unconfirmed.json");
    ASSERT_TRUE(report.is_object()) << t.Read("unconfirmed.json");
    // Asserted before [0] is used: on a constant JSON array an index past the end is undefined
    // behaviour.
    ASSERT_EQ(report.at("devices").size(), 1u);
    EXPECT_EQ(report.at("devices")[0].value("result", ""), "unconfirmed");
}

void ReadoutOfNothingFailsAndKeepsTheOldFile(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    device.UpdateSettings([](DeviceSettings& settings) { settings.options["read.empty"] = "1"; });
    // The flash does hold data, so the empty answer comes from the option set above and not from
    // an empty chip.
    device.WithFlash([](Bytes& f) { f = CorletteImage(8192); });
    t.Write("flash.spic32", "an older readout");
    const ToolRun run = t.Corlette(
        {"readout", t.Arg("flash.spic32"), "--port", t.PortName(device, 5), "--wait", "60", "--lang", "en"});
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_TRUE(Contains(run.out, "The device sent nothing.")) << Describe(run);
    // A readout that failed must leave the earlier file byte for byte as it was.
    EXPECT_EQ(t.Read("flash.spic32"), "an older readout");
}

void CtrlCDuringALoadNeverSendsTheCopyCommand(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    // The signal goes out once more than 20480 bytes have been received. With 262144 bytes to
    // send, over nine tenths are then still to come, so it falls into the data phase even when the
    // test is slow to react.
    t.Write("fw.spic32", CorletteImage(256 * 1024));
    auto process = t.StartCorlette({"load", t.Arg("fw.spic32"), "--port", t.PortName(device, 5), "--wait", "60",
                                    "--lang", "en", "--report", t.Arg("interrupted.json")});
    // well inside the data phase: the load command went out and blocks are arriving
    ASSERT_TRUE(device.WaitFor(
        [&] { return device.CommandCount("load") == 1 && device.Received().size() > 20 * 1024; }, kDeviceBound));
    // Under Wine a SIGINT to the program's process reaches its console control handler as CTRL_C_EVENT.
    process->Signal(SIGINT);
    const ToolRun run = process->Finish(kRunBound);
    // The usual code for a program ended by SIGINT: 128 plus signal number 2.
    EXPECT_EQ(run.exitCode, 130) << Describe(run);
    EXPECT_EQ(device.CommandCount("prog"), 0u);
    // Looks at the raw bytes as well, so the check does not rest on how the simulator counts
    // commands.
    EXPECT_FALSE(Contains(device.Received(), "\rSprog\r"));
    // An interrupted run still has to write a complete report that keeps to the schema.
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
    // Both names are taken before the first run, so both devices are reachable in each run and the
    // name alone decides which one answers.
    const std::vector<Form> forms = {
        {t.PortName(plain, 5), &plain},             // COM5, or pts/N
        {t.PortName(devicePath, 12, true), &devicePath},  // \\.\COM12, or /dev/pts/N
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.port);
        const ToolRun run = t.Corlette({"info", "--port", form.port, "--wait", "60", "--lang", "en"});
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_TRUE(Contains(run.out, "ALDERON6-R2")) << Describe(run);
        // Both devices report the same hardware, so the output cannot tell them apart. The replies
        // of the device belonging to this name show that it was the one asked.
        EXPECT_GE(form.device->MenuReplies(), 1u);
    }
}

void LoadAndReadOutUnderAnyName(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    const Bytes image = CorletteImage(8192);
    const std::string firmware = AnyName("Gerät Ü 固件.spic32");
    const std::string report = AnyName("Bericht ä 報告.json");
    const std::string readout = AnyName("Auslesen Ü 读出.spic32");
    t.Write(firmware, image);
    // Taken once and used for the load and for the readout, which need the same mapping.
    const std::string port = t.PortName(device, 5);

    const ToolRun load = t.Corlette({"load", t.Arg(firmware), "--port", port, "--wait", "60", "--lang", "en",
                                     "--report", t.Arg(report)});
    ASSERT_EQ(load.exitCode, 0) << Describe(load);
    // Checked before the readout, so that the readout's comparison with the flash is also one with
    // the image.
    EXPECT_EQ(ToolsEndToEnd::Flash(device), image);
    const nlohmann::json written = t.Report(report);
    ASSERT_TRUE(written.is_object()) << t.Read(report);
    EXPECT_EQ(written.at("file").value("name", ""), t.Arg(firmware));
    EXPECT_EQ(written.at("file").value("size", -1), 8192);

    device.PowerOn();  // the load ended with the device leaving its bootloader: switched on again, it is back
    const ToolRun run = t.Corlette({"readout", t.Arg(readout), "--port", port, "--wait", "60", "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    const std::string read = t.Read(readout);
    // Compares with the flash as it is now, after the device was switched on again.
    EXPECT_EQ(Bytes(read.begin(), read.end()), ToolsEndToEnd::Flash(device));
}

void ReadoutIntoALongPath(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    const Bytes flash = CorletteImage(8192);
    device.WithFlash([&flash](Bytes& f) { f = flash; });
    const std::string readout = tool_tests::LongFolder() + "flash.spic32";
    t.Write(readout, "an older readout");  // makes the folders
    // Guards the purpose of the case: with a shorter path it would pass without testing anything
    // new.
    ASSERT_GT(t.Arg(readout).size(), 300u);

    const ToolRun run =
        t.Corlette({"readout", t.Arg(readout), "--port", t.PortName(device, 5), "--wait", "60", "--lang", "en"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    const std::string written = t.Read(readout);
    EXPECT_EQ(Bytes(written.begin(), written.end()), flash);
}

/// Each tool's help is written for the system it runs on: its ports, paths, variables, line continuations and
/// signals; on Windows "/?" shows it too.
void HelpSpeaksTheSystemsLanguage(ToolsEndToEnd& t)
{
    struct Help {
        const char* tool;
        std::vector<std::string> windowsWords;  ///< in the help on Windows, none of them elsewhere
        std::vector<std::string> posixWords;    ///< in the help elsewhere, none of them on Windows
    };
    // Some entries end in a line feed, such as " ^\n": they look for the shell's continuation sign
    // at the end of a line and not just anywhere in the text.
    const std::vector<Help> helps = {
        {"larkspan-cli",
         {"%LARKSPAN_PASSWORD%", "$env:LARKSPAN_PASSWORD", "C:\\", " ^\n", "\"[fd00::20]:9999\""},
         {"$LARKSPAN_PASSWORD", "<(pass show larkspan)", "'[fd00::20]:9999'"}},
        {"corlette-cli", {"--port COM5", "C:\\", " ^\n", "Ctrl+Break"}, {"--port ttyUSB0", " \\\n", "SIGTERM"}},
    };
    for (const Help& help : helps) {
        SCOPED_TRACE(help.tool);
        const bool larkspan = std::string(help.tool) == "larkspan-cli";
        const ToolRun run = larkspan ? t.Larkspan({"--help"}) : t.Corlette({"--help"});
        ASSERT_EQ(run.exitCode, 0) << Describe(run);
        // lines end in CR LF on Windows
        std::string text = run.out;
        // Takes the carriage returns out so that those entries match on both systems.
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        // The lists swap roles with the system, so each run checks that its own words are there
        // and that the other system's are not.
        const auto& present = t.Wine() ? help.windowsWords : help.posixWords;
        const auto& absent = t.Wine() ? help.posixWords : help.windowsWords;
        for (const std::string& word : present) {
            EXPECT_TRUE(Contains(text, word)) << word << "\n" << text;
        }
        for (const std::string& word : absent) {
            EXPECT_FALSE(Contains(text, word)) << word << "\n" << text;
        }
        // "/?" is Windows' way to ask; elsewhere it is no option of the tool
        const ToolRun asked = larkspan ? t.Larkspan({"/?"}) : t.Corlette({"/?"});
        if (t.Wine()) {
            EXPECT_EQ(asked.exitCode, 0) << Describe(asked);
            // Compares the outputs unfiltered: "/?" must give the same bytes as --help.
            EXPECT_EQ(asked.out, run.out);
        } else {
            // Taken as an ordinary wrong argument, which ends with exit 2.
            EXPECT_EQ(asked.exitCode, 2) << Describe(asked);
        }
    }
    // a subcommand's help too
    const ToolRun upload = t.Larkspan({"upload", t.Wine() ? "/?" : "--help"});
    EXPECT_EQ(upload.exitCode, 0) << Describe(upload);
    EXPECT_TRUE(Contains(upload.out, "--password-file")) << Describe(upload);
}

/// A host typed into cmd in single quotes arrives with them: refused before anything is sent, with a word on
/// how the shell quotes.
void LarkspanRefusesAHostThatStillHoldsQuotes(ToolsEndToEnd& t)
{
    DeviceSimulator& device = t.AddNetworkDevice({});
    t.Write("firmware.spic32", LarkspanImage(4096));
    // The quotes are part of the argument here, as no shell stands between the test and the
    // program to take them off.
    for (const std::string& host : {"'" + t.Address(device) + "'", "\"" + t.Address(device) + "\""}) {
        SCOPED_TRACE(host);
        const ToolRun run = t.Larkspan({"upload", t.Arg("firmware.spic32"), "--host", host, "--lang", "en"});
        EXPECT_EQ(run.exitCode, 2) << Describe(run);
        EXPECT_TRUE(Contains(run.err, "still holds quotes")) << Describe(run);
        // Compares two truth values: the hint about cmd has to appear under Wine and must be
        // absent natively.
        EXPECT_EQ(Contains(run.err, "cmd passes single quotes on"), t.Wine()) << Describe(run);
    }
    // Checked after both runs: neither may have opened a session on the device.
    EXPECT_TRUE(device.sessions().empty());
}

// One rule on both systems: a one-shot command given a port that is not there ends at once with exit 2; only
// a station waits for it to appear (natively a link that is made later, under Wine a COM port mapped later).
void OnlyAStationWaitsForAMissingPort(ToolsEndToEnd& t)
{
    BootloaderDevice& device = t.AddBootloader();
    const Bytes image = CorletteImage(4096);
    t.Write("fw.spic32", image);
    // Natively a path in the case's folder where nothing exists yet; under Wine a port number that
    // no other case here maps.
    const std::string missing = t.Wine() ? "COM9" : t.File("ttyLater").string();

    const auto started = std::chrono::steady_clock::now();
    const ToolRun refused = t.Corlette({"info", "--port", missing, "--wait", "60", "--lang", "en"});
    EXPECT_EQ(refused.exitCode, 2) << Describe(refused);
    EXPECT_TRUE(Contains(refused.err, "unknown port: " + missing)) << Describe(refused);
    // The limit lies below the 60 seconds of --wait, so a program that waited in full would fail,
    // while a slow start still has room.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(40));  // not after the wait
    EXPECT_EQ(device.MenuReplies(), 0u);

    // Started while the port is still missing. --count 1 lets the station end by itself after one
    // device, so Finish can wait for it.
    auto station = t.StartCorlette({"load", t.Arg("fw.spic32"), "--port", missing, "--watch", "--count", "1",
                                    "--wait", "60", "--lang", "en"});
    if (t.Wine()) {
        // The call maps COM9 while the station is running; comparing the name confirms that it is
        // the port the station waits for.
        EXPECT_EQ(t.PortName(device, 9), missing);
    } else {
        // The link makes the device appear under the name the station was given.
        ASSERT_EQ(::symlink(device.PortPath().c_str(), missing.c_str()), 0);
    }
    const ToolRun run = station->Finish(kRunBound);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(ToolsEndToEnd::Flash(device), image);
}

void APortThatGoesAwayEndsTheLoadAtOnce(ToolsEndToEnd& t)
{
    DeviceSettings settings;
    // The adapter is pulled out in the middle of the blocks; its port has a name of its own (under Wine the
    // COM port is mapped to that name), and nothing is behind it once it is out.
    settings.options = {{"unplug.on", "load"}, {"unplug.after_bytes", "4096"}};
    // Set before the device is made, as AddBootloader switches it on with these settings.
    settings.linkPath = t.File("ttyUSB-adapter").string();
    BootloaderDevice& device = t.AddBootloader(settings);
    // 65536 bytes against an unplug after 4096, so most of the image is still to be sent when the
    // port goes.
    t.Write("fw.spic32", CorletteImage(64 * 1024));
    // Asks for the long form, since natively the short one cuts a leading /dev/, which a link in
    // the case's folder does not have.
    auto process = t.StartCorlette({"load", t.Arg("fw.spic32"), "--port", t.PortName(device, 5, true), "--wait",
                                    "60", "--lang", "en", "--report", t.Arg("lost.json")});
    // The time is taken from the moment the adapter is out, so starting the program and sending
    // the first blocks do not count.
    ASSERT_TRUE(device.WaitFor([&] { return device.Unplugs() >= 1; }, kDeviceBound));
    const auto pulled = std::chrono::steady_clock::now();
    const ToolRun run = process->Finish(kRunBound);
    // The program reacts within a second; the bound leaves room for Wine on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - pulled, 10s) << Describe(run);
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    // The message in the report promises that nothing was copied; this confirms it on the device's
    // side.
    EXPECT_EQ(device.CommandCount("prog"), 0u);
    const nlohmann::json report = t.Report("lost.json");
    ASSERT_TRUE(report.is_object()) << t.Read("lost.json");
    ASSERT_EQ(report.at("devices").size(), 1u);
    EXPECT_EQ(report.at("devices")[0].value("error", ""),
              "The port went away during the load. Nothing was copied into the chip.");
}

// The names become part of the test names, so they must be unique and hold letters, digits and
// underscores only.
const std::vector<ToolCase> kCases = {
    {"LarkspanUploadsEveryByteToOneDevice", &UploadToOneDevice},
    {"LarkspanFleetListsTheDeviceThatFailed", &UploadToAFleetWithOneFailing},
    {"LarkspanDownloadEqualsTheDevicePages", &DownloadTheConfiguration},
    {"LarkspanTakesAnyFileName", &UploadAndDownloadUnderAnyName},
    {"LarkspanDownloadsIntoAPathOver300Characters", &DownloadIntoALongPath},
    {"CorlettePortListShowsThePort", &PortListShowsTheSimulatedPort},
    {"CorletteInfoShowsTheIdentification", &InfoShowsTheIdentification},
    {"CorletteFindsAPortByItsAdaptersSerialNumber", &APortIsFoundByItsAdaptersSerialNumber},
    {"CorletteLoadWithVerifyLeavesTheFileInFlash", &LoadWithVerifyLeavesTheFileInFlash},
    {"CorletteReadoutWritesTheFlash", &ReadoutWritesTheFlashIntoAFile},
    {"CorletteRefusesAnEmptyStandardInput", &AnEmptyStandardInputIsRefusedByItsName},
    {"CorletteTakesAnyFileName", &LoadAndReadOutUnderAnyName},
    {"CorletteReadsOutIntoAPathOver300Characters", &ReadoutIntoALongPath},
    {"CorletteLoadWithoutConfirmationIsUnconfirmed", &LoadWhoseBoardVanishesDuringTheCopyIsUnconfirmed},
    {"CorletteReadoutOfNothingFails", &ReadoutOfNothingFailsAndKeepsTheOldFile},
    {"CorletteCtrlCNeverSendsTheCopyCommand", &CtrlCDuringALoadNeverSendsTheCopyCommand},
    {"CorletteTakesBothFormsOfAPortName", &BothFormsOfAPortNameAreAccepted},
    {"HelpSpeaksTheSystemsLanguage", &HelpSpeaksTheSystemsLanguage},
    {"LarkspanRefusesAHostThatStillHoldsQuotes", &LarkspanRefusesAHostThatStillHoldsQuotes},
    {"CorletteOnlyAStationWaitsForAMissingPort", &OnlyAStationWaitsForAMissingPort},
    {"CorletteLoadEndsAtOnceWhenThePortGoesAway", &APortThatGoesAwayEndsTheLoadAtOnce},
};

TEST_P(ToolsEndToEnd, Runs)
{
    // The case gets the fixture itself and works through its public members, being a plain
    // function and no member.
    GetParam().run(*this);
}

// The last argument turns the index GoogleTest would use into the case's name, so a single case
// can be chosen with a filter.
INSTANTIATE_TEST_SUITE_P(Tools, ToolsEndToEnd, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ToolCase>& tested) { return std::string(tested.param.name); });

}  // namespace
