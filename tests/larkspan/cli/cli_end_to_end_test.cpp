// larkspan-cli end to end: the real program against simulated devices on 127.0.0.1 and ::1, with bounded
// waits.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "larkspan/engine/wire_frames.h"
#include "platform/files/sha256.h"
#include "sim/network/larkspan_device_sim.h"
#include "tests/larkspan/cli/cli_process.h"
#include "qv_version.h"
#include "tests/report_schema/schema_validator.h"

namespace larkspan::testing {
namespace {

using namespace std::chrono_literals;
using larkspan_sim::DeviceSimulator;
using larkspan_sim::Fault;
using larkspan_sim::SimOptions;

// The same text stands as a literal in the CliPassword table further down, so a change here must
// be made there too. It is plain ASCII, and the checks for leaks search for it as one unbroken
// string in the program's output, the reports and the terminal's echo.
constexpr const char* kPassword = "Pw-7319-secret";

// Returns the file's bytes unchanged, with carriage returns kept, because the settings file and
// the backups are compared byte for byte. A file that cannot be opened gives an empty string, the
// same as an empty file, so callers that must tell the two apart need another check.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a program is started on it. Existing content is cut off first, so a shorter text
    // leaves no old tail behind.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Makes a repeatable image whose byte i is (7 * i + 3) mod 256: 3, 10, 17 and so on. Neighbouring
// 128-byte pages differ, as page 0 starts with 3 and page 1 with 131 (899 mod 256), but the
// pattern repeats after 256 bytes, so page 2 starts with 3 again.
std::string firmware(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return bytes;
}

using Json = nlohmann::json;

/// The report at `path`, checked against the reports' schema; an empty object when it is missing or no JSON,
/// so that every check on it fails.
Json readReport(const std::filesystem::path& path)
{
    // With exceptions switched off, text that is no JSON gives a discarded value instead of a
    // throw. That value is not an object, so the return below swaps it for an empty one; this
    // matters because value() throws on anything but an object, which would end the test before
    // its other checks.
    Json report = Json::parse(readFile(path), nullptr, false);
    EXPECT_EQ(report_schema::FaultText(report_schema::ValidateReport(report)), "") << path;
    return report.is_object() ? report : Json::object();
}

// The fallback text can never equal a hex digest, so a failed hash shows up as a mismatch in the
// caller's comparison.
std::string sha256Hex(std::string_view bytes)
{
    platform::Sha256 hash;
    hash.Update(bytes);
    const std::optional<platform::Sha256Digest> digest = hash.Finish();
    return digest ? platform::ToHex(*digest) : std::string("no digest");
}

/// Polls `condition` until it holds or `timeout` has passed.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout)
{
    // The steady clock keeps the bound right even when the system's time is set during a test.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it runs at least once even with a timeout of
    // zero, and once more after the last sleep. A condition that comes true during that sleep
    // therefore still counts, and the wait can overrun its bound by about one sleep.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

/// The line of `out` that starts with `address` and two blanks; empty when there is none.
std::string lineOf(const std::string& out, const std::string& address)
{
    // The two blanks belong to the match: without them an address ending in port 999 would also
    // match the line of port 9990.
    const std::string start = address + "  ";
    size_t begin = 0;
    while (begin < out.size()) {
        size_t end = out.find('\n', begin);
        // The last line may lack its line end; it then reaches to the end of the text, and begin
        // moves past the size, which ends the loop.
        if (end == std::string::npos) {
            end = out.size();
        }
        // Compares only at the start of a line, so an address quoted inside another line's message
        // is not taken for that device's own line. Near the end of the text compare() uses the
        // characters that are left, which then simply differ.
        if (out.compare(begin, start.size(), start) == 0) {
            return out.substr(begin, end - begin);
        }
        begin = end + 1;
    }
    return {};
}

// The sizes are compared first because the subtraction is unsigned: for a text shorter than its
// expected end it would wrap to a huge position, and compare() would throw.
bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// The report's entry for the device on `port`.
Json deviceEntry(const Json& report, uint16_t port)
{
    // The port alone identifies a device here, since the simulators of one test run side by side
    // on the loopback and each has its own port. An entry without a port yields -1, which no
    // uint16_t equals. When nothing matches, the empty object makes the callers' value() calls
    // return their defaults, which are mostly chosen to fail the check.
    for (const Json& device : report.value("devices", Json::array())) {
        if (device.is_object() && device.value("id", Json::object()).value("port", -1) == port) {
            return device;
        }
    }
    return Json::object();
}

// Gives each test a scratch folder of its own and a set of simulated devices that live as long as
// the test. The usual order is to add devices, write the input files into m_dir, run the program
// with options(), and then compare its output, its report and what the devices recorded.
class CliEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/larkspan-cli-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        // The devices are stopped before the folder goes. gtest calls TearDown even when SetUp
        // failed; m_dir is then empty, and the error_code overload keeps remove_all from throwing.
        for (auto& sim : m_sims) {
            sim->stop();
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // Starts a simulator and hands out a reference that stays valid until the test ends: the
    // vector holds pointers, so adding further devices moves the pointers and not the simulators.
    // The port can be asked for once this has returned.
    DeviceSimulator& addDevice(SimOptions options = {})
    {
        // A password of "demo" is replaced by kPassword, which options() also puts into the
        // program's environment, so that both sides agree without each test having to say so.
        if (options.password == "demo") {
            options.password = kPassword;
        }
        // The download tests build the expected backup from samplePages(4) themselves, so this
        // count and theirs must change together.
        options.configPages =
            options.configPages.empty() ? DeviceSimulator::samplePages(4) : options.configPages;
        m_sims.push_back(std::make_unique<DeviceSimulator>(options));
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns a reference.
        EXPECT_TRUE(m_sims.back()->start());
        return *m_sims.back();
    }

    // Covers the IPv4 loopback only; the IPv6 test puts its bracketed address together itself. The
    // same text is used as the --host value, as an inventory line and as the start of the device's
    // line in the output.
    std::string address(const DeviceSimulator& sim) const
    {
        return "127.0.0.1:" + std::to_string(sim.port());
    }

    // The program gets m_dir as its folder, which is why the tests pass bare file names such as
    // fw.spic32. A caller that gives its own `env` replaces the default map as a whole, so it has
    // to add the password again if the run needs one.
    CliProcess::Options options(std::vector<std::string> args, std::map<std::string, std::string> env = {
                                                                   {"LARKSPAN_PASSWORD", kPassword}}) const
    {
        return {std::move(args), std::move(env), m_dir.string(), false, {}};
    }

    // Sums the sessions of all simulators of the test; zero shows that a run ended before it
    // reached any of them.
    size_t sessionCount() const
    {
        size_t count = 0;
        for (const auto& sim : m_sims) {
            count += sim->sessions().size();
        }
        return count;
    }

    // Looks for the password in both output streams and in the report's raw text rather than in
    // its parsed fields, so a leak under an unexpected key is found as well.
    static void expectNoSecret(const CliRun& run, const std::string& report)
    {
        EXPECT_EQ(run.out.find(kPassword), std::string::npos);
        EXPECT_EQ(run.err.find(kPassword), std::string::npos);
        EXPECT_EQ(report.find(kPassword), std::string::npos);
    }

    std::filesystem::path m_dir;
    // Owns the simulators; tests keep plain references and pointers into it, so nothing may be
    // removed before TearDown.
    std::vector<std::unique_ptr<DeviceSimulator>> m_sims;
};

TEST_F(CliEndToEnd, UploadsAndDownloadsOneDeviceWithTheSettingsFileAsDefaultsAndNeverWritesIt)
{
    SimOptions sim;
    sim.login = "tech7";
    DeviceSimulator& device = addDevice(sim);
    // Host, port and login stand only in this file for the upload below, which passes none of them
    // on its command line. That the session arrives at this device with login tech7 shows that the
    // values were taken from here.
    const std::string ini = "LANG:de\r\nIP_ADDR:127.0.0.1\r\nPORT:" + std::to_string(device.port()) +
                            "\r\nLOGIN:tech7\r\nINIPATH:/x\r\nDATAPATH:/x\r\n";
    writeFile(m_dir / "Larkspan.ini", ini);
    writeFile(m_dir / "fw.spic32", firmware(300));

    const CliRun upload = runCli(options({"upload", "fw.spic32", "--report", "up.json"}));
    ASSERT_EQ(upload.exitCode, 0) << upload.out << upload.err;
    EXPECT_NE(upload.out.find(address(device) + "  ok  300 bytes in "), std::string::npos) << upload.out;
    // The program can exit before the simulator has finished its side of the connection, so the
    // test waits for the session before it reads what was recorded.
    ASSERT_TRUE(device.waitForSessions(1, 10s));
    const auto uploaded = device.sessions().front();
    EXPECT_EQ(uploaded.credentials, std::vector<std::string>{std::string("tech7/") + kPassword});
    EXPECT_EQ(uploaded.modeRequests, std::vector<std::string>{"USERMODE:NetLoad"});
    // 300 bytes fill two pages of 128 and leave 44 bytes for a third.
    ASSERT_EQ(uploaded.pages.size(), 3u);
    EXPECT_EQ(uploaded.pages[2].msgLen, 76);
    EXPECT_TRUE(uploaded.endBlock);
    EXPECT_TRUE(uploaded.errors.empty());

    const Json upReport = readReport(m_dir / "up.json");
    EXPECT_EQ(upReport.value("tool", std::string()), "larkspan-cli");
    EXPECT_EQ(upReport.value("version", std::string()), QV_VERSION);
    EXPECT_EQ(upReport.value("command", std::string()), "upload");
    EXPECT_EQ(upReport.value("file", Json::object()).value("size", -1), 300);
    const std::string image = firmware(300);
    EXPECT_EQ(upReport.value("file", Json::object()).value("sha256", std::string()),
              sha256Hex(std::string_view(image.data(), 300)));
    const Json upDevice = deviceEntry(upReport, device.port());
    EXPECT_EQ(upDevice.value("result", std::string()), "ok");
    EXPECT_EQ(upDevice.value("login", std::string()), "tech7");
    EXPECT_EQ(upDevice.value("bytes", -1), 300);
    EXPECT_EQ(upDevice.value("pages", -1), 3);
    EXPECT_EQ(upReport.value("counts", Json::object()).value("ok", -1), 1);
    EXPECT_EQ(upReport.value("counts", Json::object()).value("failed", -1), 0);

    // the download replaces an older backup, with host and login given on the command line
    writeFile(m_dir / "backup.qvconf", "an older backup");
    const CliRun download = runCli(options({"download", "backup.qvconf", "--host", address(device), "--login",
                                            "tech7", "--report", "down.json"}));
    ASSERT_EQ(download.exitCode, 0) << download.out << download.err;
    // The expected backup is one configRecord per page, joined in page order. Comparing the whole
    // file also shows that nothing of the older, different content is left in it.
    std::string expected;
    for (const std::string& page : DeviceSimulator::samplePages(4)) {
        expected += configRecord(page);
    }
    EXPECT_EQ(readFile(m_dir / "backup.qvconf"), expected);
    const Json downDevice = deviceEntry(readReport(m_dir / "down.json"), device.port());
    EXPECT_EQ(downDevice.value("result", std::string()), "ok");
    EXPECT_EQ(downDevice.value("pages", -1), 4);
    EXPECT_EQ(downDevice.value("file", Json::object()).value("sha256", std::string()), sha256Hex(expected));

    // Compared after both runs and byte for byte, so even a rewrite with the same values but
    // another line end or order would be noticed.
    EXPECT_EQ(readFile(m_dir / "Larkspan.ini"), ini);
    expectNoSecret(upload, readFile(m_dir / "up.json"));
    expectNoSecret(download, readFile(m_dir / "down.json"));
}

TEST_F(CliEndToEnd, FleetGoesOnPastARejectedAndASilentDeviceAndReportsEach)
{
    DeviceSimulator& first = addDevice();
    SimOptions reject;
    reject.fault = Fault::RejectLogin;
    DeviceSimulator& rejecting = addDevice(reject);
    SimOptions silent;
    // The silent device stops in the middle of its pages while the others go on. With four jobs
    // for four devices none has to wait for a free place, so the run shows that one stalled
    // connection does not hold up or spoil its neighbours.
    silent.fault = Fault::SilentMidUpload;
    silent.faultAfterPages = 2;
    DeviceSimulator& silentDevice = addDevice(silent);
    SimOptions other;
    other.login = "tech2";
    DeviceSimulator& second = addDevice(other);

    writeFile(m_dir / "fw.spic32", firmware(1000));
    // The inventory mixes a comment line, an empty line, lines with an address alone and one with
    // a login as second field. Only the last device expects tech2, so it would reject the default
    // login.
    writeFile(m_dir / "devices.txt", "# service round\n\n" + address(first) + "\n" + address(rejecting) +
                                         "\n" + address(silentDevice) + "\n" + address(second) + " tech2\n");
    const CliRun run = runCli(
        options({"upload", "fw.spic32", "--hosts", "devices.txt", "--jobs", "4", "--report", "run.json"}));
    // Exit code 1 stands for a run that was carried out with at least one failed device; wrong
    // usage ends with 2 and a stop by signal with 130.
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    for (const DeviceSimulator* ok : {&first, &second}) {
        EXPECT_NE(run.out.find(address(*ok) + "  ok  1000 bytes in "), std::string::npos) << run.out;
        const auto sessions = ok->sessions();
        ASSERT_EQ(sessions.size(), 1u);
        // 1000 bytes are seven full pages (896 bytes) and one of 104.
        EXPECT_EQ(sessions[0].pages.size(), 8u);
        EXPECT_TRUE(sessions[0].endBlock);
    }
    // On the console the parts of the device's message are joined with blanks so that the device
    // keeps to one line; the report, checked further down, keeps the line ends between them.
    EXPECT_NE(
        run.out.find(address(rejecting) + "  FAILED  Login rejected! Wrong user name or password! Connection "
                                          "closed!"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(address(silentDevice) + "  FAILED  Wrong kind of file selected!"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(endsWith(lineOf(run.out, address(silentDevice)), " (time-out)")) << run.out;
    // the window's text stays; the plain words say what happened
    EXPECT_TRUE(endsWith(lineOf(run.out, address(silentDevice)),
                         "Wrong kind of file selected! - the device stopped answering (time-out)"))
        << run.out;
    // a rejected login is the device's answer, not a broken connection
    EXPECT_TRUE(endsWith(lineOf(run.out, address(rejecting)), "Connection closed!")) << run.out;
    EXPECT_NE(run.out.find("4 devices: 2 ok, 2 failed"), std::string::npos) << run.out;

    const std::string reportText = readFile(m_dir / "run.json");
    const Json report = readReport(m_dir / "run.json");
    EXPECT_EQ(report.value("counts", Json::object()).value("ok", -1), 2);
    EXPECT_EQ(report.value("counts", Json::object()).value("failed", -1), 2);
    EXPECT_EQ(deviceEntry(report, second.port()).value("login", std::string()), "tech2");
    const Json rejected = deviceEntry(report, rejecting.port());
    EXPECT_EQ(rejected.value("result", std::string()), "failed");
    EXPECT_EQ(rejected.value("error", std::string()),
              "Login rejected!\nWrong user name or password!\nConnection closed!");
    const Json stalled = deviceEntry(report, silentDevice.port());
    EXPECT_EQ(stalled.value("result", std::string()), "failed");
    EXPECT_EQ(stalled.value("pages", -1), 1);  // it took a second page but never acknowledged it
    EXPECT_EQ(stalled.value("cause", std::string()), "timeout");
    // The default equals the expected value, so the check holds both when the report leaves the
    // cause out and when it gives an empty one.
    EXPECT_EQ(rejected.value("cause", std::string()), "");
    EXPECT_EQ(deviceEntry(report, first.port()).value("result", std::string()), "ok");
    expectNoSecret(run, reportText);
}

TEST_F(CliEndToEnd, GermanSummaryShowsItsUmlautsOnlyWhereTheLocaleCanShowThem)
{
    DeviceSimulator& device = addDevice();
    writeFile(m_dir / "fw.spic32", firmware(1000));
    // The language is fixed by --lang in both runs, so only the locale's character set differs.
    // Under UTF-8 the a-umlaut goes out as the two bytes C3 A4, under C it is spelled "ae". The
    // escape ends by itself before the "t", which is no hex digit.
    const struct {
        const char* lang;
        const char* summary;
    } cases[] = {
        {"de_DE.UTF-8", "1 Ger\xC3\xA4te: 1 ok, 0 fehlgeschlagen\n"},
        {"C", "1 Geraete: 1 ok, 0 fehlgeschlagen\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(options({"upload", "fw.spic32", "--host", address(device), "--lang", "de"},
                                          {{"LARKSPAN_PASSWORD", kPassword}, {"LANG", c.lang}}));
        EXPECT_EQ(run.exitCode, 0) << c.lang << run.out << run.err;
        EXPECT_NE(run.out.find(c.summary), std::string::npos) << c.lang << ": " << run.out;
        // Checks both streams in full, as a single umlaut in a progress or error line would break
        // the rule just as one in the summary would. The cast is needed because bytes from 0x80 up
        // are negative where char is signed.
        if (std::string_view(c.lang) == "C") {
            const std::string all = run.out + run.err;
            EXPECT_TRUE(std::all_of(all.begin(), all.end(),
                                    [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
                << "a byte outside ASCII under the C locale: " << all;
        }
    }
    EXPECT_EQ(device.sessions().size(), 2u);
}

// One way of giving the password. The fields can be combined, so that a case can offer two sources
// at once and show which one wins: the value "wrong" in the environment would make the login fail
// if it were preferred to the file.
struct PasswordCase {
    const char* name;
    const char* fileContent;  ///< nullptr: no --password-file
    const char* environment;  ///< nullptr: LARKSPAN_PASSWORD unset
    bool typed;               ///< typed at the prompt of a terminal
    bool pipe = false;        ///< fileContent comes through a named pipe, as from <(pass show x)
};

/// Writes `content` into the named pipe `path` once the program opens it for reading; gives up at the bound.
class PipeWriter {
public:
    // Runs the whole exchange on its own thread, since the program that reads the pipe is started
    // only afterwards by the test. The non-blocking open is repeated every 5 ms; a blocking one
    // would hang for good if the program never opened the pipe, and the destructor could then not
    // join.
    PipeWriter(std::filesystem::path path, std::string content)
        : m_thread([path = std::move(path), content = std::move(content), this] {
              const auto deadline = std::chrono::steady_clock::now() + 30s;
              int fd = -1;
              // without a reader the open fails at once (ENXIO); it succeeds once the program reads
              while (fd < 0 && !m_stop && std::chrono::steady_clock::now() < deadline) {
                  fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd < 0) {
                      std::this_thread::sleep_for(5ms);
                  }
              }
              if (fd >= 0) {
                  // The text is far smaller than a pipe's buffer and nothing was written before
                  // it, so one call takes it whole. Closing the descriptor afterwards gives the
                  // reader its end of file, which the case without a line end depends on.
                  [[maybe_unused]] const ssize_t n = ::write(fd, content.data(), content.size());
                  ::close(fd);
              }
          })
    {
    }
    // Raises the flag before joining, so a writer still waiting for a reader leaves its loop
    // within a few milliseconds instead of at the 30-second bound. Without the join, destroying
    // the running thread would end the test program.
    ~PipeWriter()
    {
        m_stop = true;
        m_thread.join();
    }
    // The thread's function holds `this` to read m_stop, so the object must stay where it was
    // built.
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

private:
    // Declared before m_thread on purpose: members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class CliPassword : public CliEndToEnd, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(CliPassword, ComesFromItsSourceAndIsNeverShown)
{
    const PasswordCase& c = GetParam();
    DeviceSimulator& device = addDevice();
    writeFile(m_dir / "fw.spic32", firmware(10));
    std::vector<std::string> args = {"upload", "fw.spic32", "--host", address(device), "--report", "r.json"};
    std::unique_ptr<PipeWriter> pipe;
    if (c.fileContent != nullptr && c.pipe) {
        // The pipe is made before the writer and the program start, so that both open the same
        // existing pipe. The writer's open does not create a missing file.
        ASSERT_EQ(::mkfifo((m_dir / "pw.fifo").c_str(), 0600), 0);
        pipe = std::make_unique<PipeWriter>(m_dir / "pw.fifo", c.fileContent);
        args.insert(args.end(), {"--password-file", "pw.fifo"});
    } else if (c.fileContent != nullptr) {
        writeFile(m_dir / "pw.txt", c.fileContent);
        args.insert(args.end(), {"--password-file", "pw.txt"});
    }
    // Starts empty and is passed on explicitly, because the default of options() would put the
    // right password into the environment and hide a source that does not work.
    std::map<std::string, std::string> env;
    if (c.environment != nullptr) {
        env["LARKSPAN_PASSWORD"] = c.environment;
    }
    CliProcess::Options run = options(args, env);
    run.stdinTerminal = c.typed;
    CliProcess process(run);
    std::string echo;
    if (c.typed) {
        // Typing waits for the prompt: text sent earlier could reach the terminal while its echo
        // is still on, and the check for the echoed password would fail for a reason that lies in
        // the test.
        ASSERT_TRUE(process.waitForError("Password: ", 20s));
        process.typeOnTerminal(std::string(kPassword) + "\n");
    }
    const CliRun result = process.finish(60s);
    echo = process.terminalEcho();
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    ASSERT_TRUE(device.waitForSessions(1, 10s));
    // The device's record is the proof that the password arrived exactly, without the line end or
    // the second line of the file. No login is given in this test, so the session shows the
    // default one.
    EXPECT_EQ(device.sessions().front().credentials,
              std::vector<std::string>{std::string("qv410/") + kPassword});
    expectNoSecret(result, readFile(m_dir / "r.json"));
    EXPECT_EQ(readReport(m_dir / "r.json").value("schema", 0), 1);
    EXPECT_EQ(echo.find(kPassword), std::string::npos) << "the terminal echoed the password";
}

// The first-line cases end their password once with a carriage return and line feed and once with
// a line feed alone; neither the line end nor the "next line" may become part of it. The names
// turn into parts of test names, where gtest takes letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sources, CliPassword,
    ::testing::Values(PasswordCase{"file_first_line", "Pw-7319-secret\r\nnext line\n", nullptr, false},
                      PasswordCase{"file_before_environment", "Pw-7319-secret", "wrong", false},
                      PasswordCase{"environment", nullptr, "Pw-7319-secret", false},
                      PasswordCase{"prompt_without_echo", nullptr, nullptr, true},
                      PasswordCase{"pipe_first_line", "Pw-7319-secret\nnext line\n", "wrong", false, true},
                      PasswordCase{"pipe_without_line_end", "Pw-7319-secret", nullptr, false, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// One command line that must be turned down. `message` is only a part of what standard error has
// to contain, so a case can name the decisive words and leave the rest of the sentence free.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;  ///< "SIM" stands for the simulated device's HOST:PORT
    // True puts kPassword into the environment, so that the case fails for its own reason and not
    // for lack of a password.
    bool password;
    std::map<std::string, std::string> env;
    const char* message;
};

class CliUsage : public CliEndToEnd, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliUsage, EndsWithTwoBeforeAnyConnection)
{
    const UsageCase& c = GetParam();
    DeviceSimulator& device = addDevice();
    writeFile(m_dir / "fw.spic32", firmware(10));
    writeFile(m_dir / "web.bin", firmware(10));
    writeFile(m_dir / "empty.spic32", "");
    writeFile(m_dir / "bad.txt", "# ok\n" + address(device) + "\n127.0.0.1:1 tech one\n");
    // The second line repeats the address with another login, so a device counts as listed twice
    // by its address alone.
    writeFile(m_dir / "twice.txt", address(device) + "\n" + address(device) + " other\n");
    writeFile(m_dir / "two.txt", address(device) + "\n127.0.0.2:" + std::to_string(device.port()) + "\n");
    // Holds an escape sequence that would clear a terminal, and U+009B, the one-character form of
    // the same introducer, as its UTF-8 bytes C2 9B. The message has to quote both in visible
    // form; the checks at the end look for the raw bytes.
    writeFile(m_dir / "escape.txt", "127.0.0.1:1\x1b[2J\xC2\x9b\n");
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        // The simulator's port is known only at run time, while the table of cases is built
        // before, so the table carries a placeholder.
        args.push_back(arg == "SIM" ? address(device) : arg);
    }
    std::map<std::string, std::string> env = c.env;
    if (c.password) {
        // Written after the case's own map was copied, so it would replace a password given there;
        // a case that brings its own therefore sets `password` to false.
        env["LARKSPAN_PASSWORD"] = kPassword;
    }
    const CliRun run = runCli(options(args, env));
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // An exit code of 2 promises that no device was touched. The simulator is up and reachable
    // during the run, so a check made too late would leave a session here.
    EXPECT_EQ(sessionCount(), 0u) << "a connection was made";
    // nothing from a file or the environment reaches the terminal as a control sequence
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\xC2\x9b"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Larkspan.ini"));
}

// The password case counts characters, not bytes: after "Pw-" the omega, two bytes in UTF-8, is
// character 4. The language cases show that --lang or the locale selects German, and that LC_ALL=C
// goes before a UTF-8 LANG, which leads to "Geraeteliste" in place of the umlaut.
INSTANTIATE_TEST_SUITE_P(
    Errors, CliUsage,
    ::testing::Values(
        UsageCase{"no_file", {"upload", "--host", "SIM"}, true, {}, "FILE is required"},
        UsageCase{"password_on_command_line",
                  {"upload", "fw.spic32", "--host", "SIM", "--password", "x"},
                  true,
                  {},
                  "--password"},
        UsageCase{"jobs_zero", {"upload", "fw.spic32", "--host", "SIM", "--jobs", "0"}, true, {}, "--jobs"},
        UsageCase{"host_and_hosts",
                  {"upload", "fw.spic32", "--host", "SIM", "--hosts", "two.txt"},
                  true,
                  {},
                  "excludes"},
        UsageCase{"missing_file", {"upload", "gone.spic32", "--host", "SIM"}, true, {}, "File not found"},
        UsageCase{"folder_as_file", {"upload", ".", "--host", "SIM"}, true, {}, "Not a regular file"},
        UsageCase{
            "wrong_kind", {"upload", "web.bin", "--host", "SIM"}, true, {}, "Wrong kind of file selected!"},
        UsageCase{"bad_port",
                  {"upload", "fw.spic32", "--host", "127.0.0.1:70000"},
                  true,
                  {},
                  "--host 127.0.0.1:70000: the port 70000 is not from 1 to 65535"},
        UsageCase{"ipv6_bracket_not_closed",
                  {"upload", "fw.spic32", "--host", "[::1:9999"},
                  true,
                  {},
                  "--host [::1:9999: \"[\" without \"]\""},
        UsageCase{"no_host_anywhere", {"upload", "fw.spic32"}, true, {}, "give --host or --hosts"},
        UsageCase{"no_host_anywhere_german",
                  {"download", "b.qvconf", "--lang", "de"},
                  true,
                  {},
                  "bitte --host oder --hosts angeben"},
        UsageCase{
            "empty_file", {"upload", "empty.spic32", "--host", "SIM"}, true, {}, "File is empty (0 bytes)"},
        UsageCase{"inventory_line",
                  {"upload", "fw.spic32", "--hosts", "bad.txt"},
                  true,
                  {},
                  "bad.txt line 3: more than two fields; expected HOST[:PORT] [LOGIN]"},
        UsageCase{
            "inventory_twice", {"upload", "fw.spic32", "--hosts", "twice.txt"}, true, {}, "listed twice"},
        UsageCase{"inventory_missing", {"upload", "fw.spic32", "--hosts", "none.txt"}, true, {}, "none.txt"},
        UsageCase{"download_fleet_without_host",
                  {"download", "b.qvconf", "--hosts", "two.txt"},
                  true,
                  {},
                  "{host}"},
        UsageCase{
            "download_folder_missing", {"download", "no/b.qvconf", "--host", "SIM"}, true, {}, "Folder"},
        UsageCase{"report_folder_missing",
                  {"upload", "fw.spic32", "--host", "SIM", "--report", "no/r.json"},
                  true,
                  {},
                  "Folder"},
        UsageCase{"no_password_source", {"upload", "fw.spic32", "--host", "SIM"}, false, {}, "No password"},
        UsageCase{"password_file_missing",
                  {"upload", "fw.spic32", "--host", "SIM", "--password-file", "none"},
                  false,
                  {},
                  "Password file"},
        UsageCase{"password_outside_the_code_page",
                  {"upload", "fw.spic32", "--host", "SIM"},
                  false,
                  {{"LARKSPAN_PASSWORD", "Pw-\xCE\xA9-7319"}},
                  "The password cannot be sent: its character 4 is not in the devices' code page"},
        UsageCase{"inventory_port_with_an_escape_sequence_shown_visibly",
                  {"upload", "fw.spic32", "--hosts", "escape.txt"},
                  true,
                  {},
                  "escape.txt line 1: the port \"1\\x1b[2J\\x9b\" is not a number"},
        UsageCase{"german_by_option",
                  {"upload", "web.bin", "--host", "SIM", "--lang", "de"},
                  true,
                  {},
                  "Falsche Datei ausgewaehlt!"},
        UsageCase{"german_by_locale",
                  {"upload", "gone.spic32", "--host", "SIM"},
                  true,
                  {{"LANG", "de_DE.UTF-8"}},
                  "Datei nicht gefunden"},
        UsageCase{"umlauts_in_utf8_under_a_utf8_locale",
                  {"upload", "fw.spic32", "--hosts", "gone.txt"},
                  true,
                  {{"LANG", "de_DE.UTF-8"}},
                  "Ger\xC3\xA4teliste nicht gefunden oder nicht lesbar"},
        UsageCase{"umlauts_spelled_out_when_the_locale_is_not_utf8",
                  {"upload", "fw.spic32", "--hosts", "gone.txt", "--lang", "de"},
                  true,
                  {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}},
                  "Geraeteliste nicht gefunden oder nicht lesbar"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

/// Where a device of the cause cases is.
enum class Target {
    BoundNotListening,  ///< a local port that takes no connection
    BadName,            ///< a name the resolver refuses by its form
    ClosingDevice,      ///< a simulated device that closes the connection in the middle of the pages
};

// Pairs one way for a connection to fail with the two forms of its cause: the words for people on
// the device's line and the fixed key in the report.
struct CauseCase {
    const char* name;
    Target target;
    const char* cause;  ///< ends the device's line, in brackets
    const char* key;    ///< the report's cause
};

class CliCause : public CliEndToEnd, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(CliCause, FollowsTheWindowsTextOnTheDevicesLine)
{
    const CauseCase& c = GetParam();
    std::string host;
    int bound = -1;
    switch (c.target) {
        case Target::BoundNotListening: {
            // The socket is bound but never put into the listening state, so the system refuses a
            // connection to it at once. Keeping it bound during the run also keeps any other
            // process from taking the port and answering there.
            bound = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(bound, 0);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof local;
            ASSERT_EQ(::bind(bound, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
            // The port was left at zero for bind, which makes the system choose a free one; only
            // now can it be read back.
            ASSERT_EQ(::getsockname(bound, reinterpret_cast<sockaddr*>(&local), &length), 0);
            host = "127.0.0.1:" + std::to_string(ntohs(local.sin_port));
            break;
        }
        case Target::BadName:
            // The two dots enclose an empty label, which no host name may have, so the failure
            // does not depend on which names a network happens to know.
            host = "bad..name:9999";
            break;
        case Target::ClosingDevice: {
            SimOptions closing;
            closing.fault = Fault::CloseMidUpload;
            closing.faultAfterPages = 2;
            host = address(addDevice(closing));
            break;
        }
    }
    writeFile(m_dir / "fw.spic32", firmware(1000));
    const CliRun run = runCli(options({"upload", "fw.spic32", "--host", host, "--report", "r.json"}));
    // Closed only after the run, as the refused case relies on the port staying occupied until
    // then. The other two cases never open it and leave it at -1.
    if (bound >= 0) {
        ::close(bound);
    }
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    const std::string line = lineOf(run.out, host);
    EXPECT_NE(line.find("  FAILED  "), std::string::npos) << run.out;
    EXPECT_TRUE(endsWith(line, std::string(" (") + c.cause + ")")) << line;
    const Json devices = readReport(m_dir / "r.json").value("devices", Json::array());
    // A fatal check, because the lines below index the first entry of a constant array, which is
    // undefined when the array is empty.
    ASSERT_EQ(devices.size(), 1u);
    ASSERT_TRUE(devices[0].is_object());
    EXPECT_EQ(devices[0].value("cause", std::string()), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CliCause,
    ::testing::Values(CauseCase{"refused", Target::BoundNotListening, "connection refused", "refused"},
                      CauseCase{"look_up", Target::BadName, "look-up failed", "lookup-failed"},
                      CauseCase{"closed", Target::ClosingDevice, "closed by the device", "closed"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Standard error is collected by the test here and is not a terminal, so progress must come as
// complete lines that can be kept in a log, not as one line that is drawn over again and again.
TEST_F(CliEndToEnd, ProgressInALogIsAPlainLineEveryFewSeconds)
{
    SimOptions slow;
    // 40960 bytes are 320 pages of 128, and 320 times 20 ms is 6.4 seconds: long enough for at
    // least one progress line at an interval of three seconds.
    slow.pageDelay = 20ms;  // 320 pages take more than six seconds
    DeviceSimulator& device = addDevice(slow);
    writeFile(m_dir / "fw.spic32", firmware(40960));
    const auto started = std::chrono::steady_clock::now();
    const CliRun run = runCli(options({"upload", "fw.spic32", "--host", address(device)}));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

    size_t progressLines = 0;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 looks only at the start of the line, so this is a test for a
        // prefix.
        if (line.rfind(address(device) + "  ", 0) == 0) {
            ++progressLines;
            EXPECT_NE(line.find("%  "), std::string::npos) << line;
            EXPECT_NE(line.find("/40960 bytes"), std::string::npos) << line;
        }
    }
    EXPECT_GE(progressLines, 1u) << run.err;
    // at most one line every three seconds of the run, and the first only after three seconds
    EXPECT_LE(static_cast<double>(progressLines), seconds / 3.0) << run.err;
    // A carriage return or an escape byte would show that the terminal form of the progress had
    // been used. The cast keeps bytes from 0x80 up from looking like values below 0x20 where char
    // is signed.
    for (const char c : run.err) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << "a control character in the log";
    }
}

TEST_F(CliEndToEnd, ReachesADeviceOnTheIpv6Loopback)
{
    SimOptions six;
    six.ipv6 = true;
    DeviceSimulator& device = addDevice(six);
    const std::string port = std::to_string(device.port());
    writeFile(m_dir / "fw.spic32", firmware(300));

    // With a port behind it, an IPv6 address needs its brackets, as its own colons could not be
    // told from the one before the port. The output uses the same bracketed form even when the
    // inventory gave the bare address.
    const CliRun upload = runCli(options({"upload", "fw.spic32", "--host", "[::1]:" + port}));
    ASSERT_EQ(upload.exitCode, 0) << upload.out << upload.err;
    EXPECT_NE(upload.out.find("[::1]:" + port + "  ok  300 bytes in "), std::string::npos) << upload.out;

    // an inventory names the address alone; the port comes from --port
    writeFile(m_dir / "devices.txt", "::1\n");
    const CliRun download =
        runCli(options({"download", "backup-{host}.qvconf", "--hosts", "devices.txt", "--port", port}));
    ASSERT_EQ(download.exitCode, 0) << download.out << download.err;
    EXPECT_NE(download.out.find("[::1]:" + port + "  ok  "), std::string::npos) << download.out;
    std::string expected;
    for (const std::string& page : DeviceSimulator::samplePages(4)) {
        expected += configRecord(page);
    }
    // In the file name {host} becomes the bare address, without the brackets and the port that the
    // device's line shows.
    EXPECT_EQ(readFile(m_dir / "backup-::1.qvconf"), expected);

    ASSERT_TRUE(device.waitForSessions(2, 10s));
    // The two runs came one after the other, so session 0 is the upload and session 1 the
    // download.
    const auto sessions = device.sessions();
    EXPECT_EQ(sessions[0].pages.size(), 3u);
    EXPECT_TRUE(sessions[0].endBlock);
    EXPECT_TRUE(sessions[0].errors.empty());
    EXPECT_EQ(sessions[1].modeRequests, std::vector<std::string>{"USERMODE:ReadConf"});
}

TEST_F(CliEndToEnd, CtrlCDuringAFleetUploadClosesEveryConnectionAtAPageBoundary)
{
    SimOptions slow;
    // 65536 bytes are 512 pages; at 20 ms each the upload lasts over ten seconds, which leaves
    // ample time to send the signal while pages are still going out.
    slow.pageDelay = 20ms;  // 512 pages take about ten seconds
    std::vector<DeviceSimulator*> devices;
    std::string inventory;
    for (int i = 0; i < 5; ++i) {
        // These pointers stay good while the loop adds more devices, because the fixture holds
        // each simulator behind its own pointer.
        devices.push_back(&addDevice(slow));
        inventory += address(*devices.back()) + "\n";
    }
    writeFile(m_dir / "fw.spic32", firmware(65536));
    writeFile(m_dir / "devices.txt", inventory);
    CliProcess process(
        options({"upload", "fw.spic32", "--hosts", "devices.txt", "--jobs", "3", "--report", "run.json"}));

    // the stop comes once every running device is in the middle of its pages
    const auto paging = [&] {
        // With --jobs 3 the first three devices of the inventory are the ones that run, and the
        // last two wait for a free place. Two pages from each show that the login and the mode
        // request are over, so the signal meets a page exchange.
        for (int i = 0; i < 3; ++i) {
            const auto sessions = devices[static_cast<size_t>(i)]->sessions();
            if (sessions.empty() || sessions.front().pages.size() < 2) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(waitUntil(paging, 30s));
    process.sendSignal(SIGINT);
    const CliRun run = process.finish(30s);
    // 130 is the shell's usual code for an end by SIGINT, 128 plus signal number 2.
    EXPECT_EQ(run.exitCode, 130) << run.out << run.err;

    for (int i = 0; i < 3; ++i) {
        DeviceSimulator& device = *devices[static_cast<size_t>(i)];
        ASSERT_TRUE(device.waitForSessions(1, 10s)) << "a device still waits on its connection";
        const auto session = device.sessions().front();
        // Taken together, the three checks describe a clean stop: the upload was not declared
        // complete, pages were still missing, and the simulator did not see a frame that broke off
        // in the middle.
        EXPECT_FALSE(session.endBlock);
        EXPECT_LT(session.pages.size(), 512u);
        for (const std::string& error : session.errors) {
            EXPECT_EQ(error.find("cut short"), std::string::npos) << error;
        }
    }
    // The stop must also keep queued devices from being started when the running ones free their
    // places.
    EXPECT_TRUE(devices[3]->sessions().empty());
    EXPECT_TRUE(devices[4]->sessions().empty());
    const Json report = readReport(m_dir / "run.json");
    EXPECT_TRUE(report.value("interrupted", false));
    EXPECT_EQ(report.value("counts", Json::object()).value("failed", -1), 3);
    EXPECT_EQ(report.value("counts", Json::object()).value("not_started", -1), 2);
    EXPECT_EQ(report.value("devices", Json::array()).size(), 5u);
    // whether the stop found a device waiting for an acknowledgement or between two pages
    for (int i = 0; i < 3; ++i) {
        const Json device = deviceEntry(report, devices[static_cast<size_t>(i)]->port());
        EXPECT_EQ(device.value("cause", ""), "stopped") << device.dump();
        EXPECT_NE(device.value("error", "").find("interrupted"), std::string::npos) << device.dump();
    }
    // the devices the stop kept from starting are listed all the same
    for (int i = 3; i < 5; ++i) {
        const Json device = deviceEntry(report, devices[static_cast<size_t>(i)]->port());
        EXPECT_EQ(device.value("result", ""), "not-started") << report.dump();
        // The default is null, so a missing "started" passes here just as an explicit null does;
        // the schema check in readReport judges the form.
        EXPECT_TRUE(device.value("started", Json()).is_null()) << device.dump();
    }
}

/// A listening socket on 127.0.0.1 that the test never serves: with `fillQueue` its queue is full, so that a
/// connect gets no answer at all; otherwise the system takes every connection and nobody ever speaks on it.
class QuietListener {
public:
    // The order of the steps matters: the socket must be bound and listening before its port is
    // read back, and the fillers need that port in `address` to connect. The port is zero at bind,
    // so the system picks a free one.
    explicit QuietListener(bool fillQueue)
    {
        // Non-blocking so that connected() can be polled: accept4 then returns at once when no
        // client has come yet.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // With a backlog of 0 Linux still queues one connection, so several fillers are started to
        // be sure that the queue is full. The other form leaves room for eight, and the system
        // completes a client's connection there without the test's help.
        EXPECT_EQ(::listen(m_fd, fillQueue ? 0 : 8), 0);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Runs only when the queue is to be filled. The fillers are non-blocking because most of
        // their connects will get no answer either; their results are of no interest, but the
        // sockets must stay open to keep the queue occupied.
        for (int i = 0; fillQueue && i < 4; ++i) {
            m_fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
            ::connect(m_fillers.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
    }
    ~QuietListener()
    {
        for (int fd : m_fillers) {
            ::close(fd);
        }
        if (m_accepted >= 0) {
            ::close(m_accepted);
        }
        ::close(m_fd);
    }
    QuietListener(const QuietListener&) = delete;
    QuietListener& operator=(const QuietListener&) = delete;

    uint16_t port() const { return m_port; }
    /// True once a client's connection is there (taken by the system, now by the test).
    bool connected()
    {
        // Takes one connection and keeps it, so the method can be called again and again by
        // waitUntil. closedByClient() works on this same socket, so this must have returned true
        // before that can succeed.
        if (m_accepted < 0) {
            m_accepted = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        }
        return m_accepted >= 0;
    }
    /// True once the client has closed the connection it made.
    bool closedByClient(std::chrono::milliseconds timeout)
    {
        return waitUntil(
            [&] {
                char byte = 0;
                // recv returns 0 only when the other side has closed in order. While the
                // connection is open and silent it returns -1 at once because of MSG_DONTWAIT; a
                // byte that does arrive is read away and the polling goes on.
                return m_accepted >= 0 && ::recv(m_accepted, &byte, 1, MSG_DONTWAIT) == 0;
            },
            timeout);
    }

private:
    int m_fd = -1;
    int m_accepted = -1;
    uint16_t m_port = 0;
    std::vector<int> m_fillers;
};

class CliStop : public CliEndToEnd, public ::testing::WithParamInterface<int> {};

// Every phase before the pages waits ten seconds and more for such devices; the stop ends them all at once.
TEST_P(CliStop, EndsTheConnectTheLoginAndTheModeRequestAtOnceAndEachSaysStopped)
{
    // Four devices hold the program in four different waits at once, and --jobs 4 below lets them
    // all start. The two simulators hold it during and after the login, the full listener during
    // the connect, and the silent one after it.
    SimOptions slowRequest;
    slowRequest.fault = Fault::SlowRequest;
    DeviceSimulator& asking = addDevice(slowRequest);
    SimOptions silent;
    silent.fault = Fault::SilentAfterLogin;
    DeviceSimulator& mute = addDevice(silent);
    QuietListener neverAnswers(true);
    QuietListener neverSpeaks(false);
    writeFile(m_dir / "fw.spic32", firmware(4096));
    writeFile(m_dir / "devices.txt", address(asking) + "\n" + address(mute) + "\n127.0.0.1:" +
                                         std::to_string(neverAnswers.port()) + "\n127.0.0.1:" +
                                         std::to_string(neverSpeaks.port()) + "\n");
    CliProcess process(
        options({"upload", "fw.spic32", "--hosts", "devices.txt", "--jobs", "4", "--report", "run.json"}));

    // one device in the rounds of its login, one past its login (the mode request), one connected and
    // waiting for a request, one still connecting
    const auto inPhases = [&] {
        // Recorded credentials are the sign that a login has reached the simulator. An empty
        // session list is tested first, since front() on it would be undefined.
        const auto loggedIn = [](const DeviceSimulator& sim) {
            const auto sessions = sim.sessions();
            return !sessions.empty() && !sessions.front().credentials.empty();
        };
        // The listener with the full queue is left out, as a connect that gets no answer shows
        // nothing on the listening side. Calling connected() also accepts the silent connection,
        // which the check with closedByClient() needs later.
        return loggedIn(asking) && loggedIn(mute) && neverSpeaks.connected();
    };
    ASSERT_TRUE(waitUntil(inPhases, 30s));
    // while it holds the password, a crash could not write it into a core file
    const std::string limits = readFile("/proc/" + std::to_string(process.pid()) + "/limits");
    const size_t coreLine = limits.find("Max core file size");
    ASSERT_NE(coreLine, std::string::npos) << limits;
    // The label contains blanks, so the text behind it is cut out first; the next two words are
    // then the soft and the hard limit. With both at 0 the process cannot raise the soft limit
    // again by itself without special rights.
    std::istringstream coreLimits(limits.substr(coreLine + std::string("Max core file size").size()));
    std::string soft;
    std::string hard;
    coreLimits >> soft >> hard;
    EXPECT_EQ(soft + " " + hard, "0 0");
    const auto signalled = std::chrono::steady_clock::now();
    process.sendSignal(GetParam());
    const CliRun run = process.finish(30s);
    // the program reacts within a second; each of these waits would have taken five seconds or more
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s);
    // The code is 130 for both signals of the table; SIGTERM does not get a code of its own.
    EXPECT_EQ(run.exitCode, 130) << run.out << run.err;

    EXPECT_TRUE(asking.waitForSessions(1, 10s)) << "a device still waits on its connection";
    EXPECT_TRUE(mute.waitForSessions(1, 10s)) << "a device still waits on its connection";
    EXPECT_TRUE(neverSpeaks.closedByClient(10s));
    EXPECT_TRUE(mute.sessions().front().pages.empty());
    const Json report = readReport(m_dir / "run.json");
    EXPECT_TRUE(report.value("interrupted", false));
    // All four count as failed and none as not started, because every one of them had already
    // begun when the signal came.
    EXPECT_EQ(report.value("counts", Json::object()).value("failed", -1), 4);
    const Json devices = report.value("devices", Json::array());
    ASSERT_EQ(devices.size(), 4u) << report.dump();
    for (const Json& device : devices) {
        EXPECT_EQ(device.value("result", ""), "failed") << device.dump();
        EXPECT_EQ(device.value("cause", ""), "stopped") << device.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStop, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& param) {
                             // Gives the two cases readable names in place of bare signal numbers.
                             return std::string(param.param == SIGINT ? "CtrlC" : "Terminate");
                         });

TEST_F(CliEndToEnd, CtrlCDuringADownloadKeepsTheOldBackups)
{
    SimOptions slow;
    slow.pageDelay = 100ms;
    slow.configPages = DeviceSimulator::samplePages(31);
    DeviceSimulator& a = addDevice(slow);
    DeviceSimulator& b = addDevice(slow);
    writeFile(m_dir / "devices.txt", address(a) + "\n" + address(b) + "\n");
    const auto target = [&](const DeviceSimulator& sim) {
        // Must follow the name pattern given to the download below, with {host} and {port} filled
        // in. The port keeps the two files apart, since both devices share one host.
        return m_dir / ("backup-127.0.0.1-" + std::to_string(sim.port()) + ".qvconf");
    };
    writeFile(target(a), "old backup a");
    writeFile(target(b), "old backup b");
    CliProcess process(options({"download", "backup-{host}-{port}.qvconf", "--hosts", "devices.txt"}));

    const auto downloading = [&] {
        // A recorded mode request means the login is over and the configuration has been asked
        // for. The signal thus arrives when the program has a download under way, the moment at
        // which an old backup could be harmed.
        return !a.sessions().empty() && !a.sessions().front().modeRequests.empty() && !b.sessions().empty() &&
               !b.sessions().front().modeRequests.empty();
    };
    ASSERT_TRUE(waitUntil(downloading, 30s));
    process.sendSignal(SIGINT);
    const CliRun run = process.finish(30s);
    EXPECT_EQ(run.exitCode, 130) << run.out << run.err;
    EXPECT_TRUE(readFile(target(a)) == "old backup a");
    EXPECT_TRUE(readFile(target(b)) == "old backup b");
    // The folder should hold just the inventory and the two old backups. A fourth entry would be
    // something the stopped downloads had written beside them.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        ++files;
    }
    EXPECT_EQ(files, 3u) << "a temporary file was left behind";
}

TEST(CliBinary, LinksNoQtLibrary)
{
    const std::string command = std::string("ldd ") + LARKSPAN_CLI;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string libraries;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        // Joins the pieces before anything is searched, as a long line can be split across two
        // reads of at most 511 characters.
        libraries += buffer;
    }
    // ldd has to succeed first: if it failed, its output could be empty, and the search for the
    // library below would pass without having looked at anything.
    ASSERT_EQ(::pclose(pipe), 0) << libraries;
    EXPECT_EQ(libraries.find("libQt6"), std::string::npos) << libraries;
}


TEST_F(CliEndToEnd, DryRunShardsLogInOnlyTraceWithoutThePasswordAndJoinIntoOneReport)
{
    std::vector<DeviceSimulator*> devices;
    std::string inventory;
    for (int i = 0; i < 3; ++i) {
        devices.push_back(&addDevice());
        inventory += address(*devices.back()) + "\n";
    }
    // The rejecting device is the fourth in the inventory and so belongs to shard 2/2. Only that
    // run may end with 1, which shows that a dry run really tries the login and that the shards do
    // not affect each other.
    SimOptions reject;
    reject.fault = Fault::RejectLogin;
    devices.push_back(&addDevice(reject));
    inventory += address(*devices.back()) + "\n";
    writeFile(m_dir / "fw.spic32", firmware(300));
    writeFile(m_dir / "devices.txt", inventory);

    // shard 1/2 takes the first and third device, 2/2 the second and fourth; -v and -vv both trace
    const CliRun first = runCli(options({"upload", "fw.spic32", "--hosts", "devices.txt", "--shard", "1/2",
                                         "--dry-run", "-v", "-r", "a.json"}));
    const CliRun second = runCli(options({"upload", "fw.spic32", "--hosts", "devices.txt", "--shard", "2/2",
                                          "--dry-run", "-vv", "-j", "2", "--report", "b.json"}));
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_EQ(second.exitCode, 1) << second.out << second.err;
    EXPECT_NE(first.out.find(address(*devices[0]) + "  ok  logged in (dry run)"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(address(*devices[2]) + "  ok  logged in (dry run)"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find(address(*devices[1])), std::string::npos) << first.out;
    EXPECT_NE(second.out.find(address(*devices[3]) + "  FAILED  Login rejected!"), std::string::npos) << second.out;
    for (size_t i = 0; i < devices.size(); ++i) {
        ASSERT_TRUE(devices[i]->waitForSessions(1, 10s)) << i;
        const auto session = devices[i]->sessions().front();
        // One login and nothing after it: the dry run stops before the request that would switch
        // the device into a mode, and so before any page.
        EXPECT_EQ(session.credentials.size(), 1u) << i;
        EXPECT_TRUE(session.modeRequests.empty()) << "a dry run asked device " << i << " for a mode";
        EXPECT_TRUE(session.pages.empty()) << i;
    }
    // the trace: a time of day, the device, what was sent and what came back; never the password
    for (const CliRun* run : {&first, &second}) {
        EXPECT_NE(run->err.find("  -> connect to 127.0.0.1:"), std::string::npos) << run->err;
        EXPECT_NE(run->err.find("(password not shown)"), std::string::npos) << run->err;
        EXPECT_EQ(run->err.find(kPassword), std::string::npos) << run->err;
        // Fatal, because the next lines index into the text. The positions fit a time such as
        // 12:34:56.789, with the first colon at index 2 and the point at index 8.
        ASSERT_GE(run->err.size(), 13u);
        EXPECT_EQ(run->err[2], ':') << run->err;
        EXPECT_EQ(run->err[8], '.') << run->err;
    }
    EXPECT_NE(first.err.find("<- logged in"), std::string::npos) << first.err;
    EXPECT_NE(second.err.find("<- login failed: Login rejected!"), std::string::npos) << second.err;
    // -vv adds the bytes both ways in hex; the login frame's password shows only as "*" bytes
    const auto hexOf = [](const std::string& text) {
        std::string hex;
        // Read as unsigned so that the shift gives 0 to 15 for every byte. Each byte becomes a
        // blank and two digits: "/" turns into " 2F" and "*" into " 2A".
        for (const unsigned char c : text) {
            static const char digits[] = "0123456789ABCDEF";
            hex += std::string(1, ' ') + digits[c >> 4] + digits[c & 0xF];
        }
        return hex;
    };
    const std::string password = kPassword;
    for (const char* way : {"->", "<-"}) {
        // Matches a line with the direction and a byte count, followed by a line of hex pairs. The
        // first run, with a single -v, must have none of these, the second must have them for both
        // directions.
        const std::regex hexLines(std::string("  ") + way + " \\d+ bytes?\n   ( [0-9A-F]{2})+\n");
        EXPECT_FALSE(std::regex_search(first.err, hexLines)) << first.err;
        EXPECT_TRUE(std::regex_search(second.err, hexLines)) << way << '\n' << second.err;
    }
    // The masked password keeps its length, one "*" for each character, so the trace shows 2F
    // followed by as many 2A bytes as kPassword has characters.
    EXPECT_NE(second.err.find(hexOf("/" + std::string(password.size(), '*'))), std::string::npos) << second.err;
    // substr(1) drops the blank in front of the first byte, so the password's bytes would be found
    // whatever stands before them.
    EXPECT_EQ(second.err.find(hexOf(kPassword).substr(1)), std::string::npos) << second.err;
    const Json shardA = readReport(m_dir / "a.json");
    EXPECT_EQ(shardA.value("dry_run", false), true);
    EXPECT_EQ(shardA.value("shard", std::string()), "1/2");

    const CliRun merge = runCli(options({"merge-reports", "a.json", "b.json", "-o", "all.json"}));
    ASSERT_EQ(merge.exitCode, 0) << merge.out << merge.err;
    EXPECT_NE(merge.out.find("2 reports with 4 devices joined: 3 ok, 1 failed"), std::string::npos) << merge.out;
    const Json all = readReport(m_dir / "all.json");
    EXPECT_EQ(all.value("devices", Json::array()).size(), 4u);
    // Three successful logins and one rejection over both shards. The merged report has to count
    // the devices anew, and it no longer carries a shard, as it stands for the whole inventory.
    EXPECT_EQ(all.value("counts", Json::object()).value("ok", -1), 3);
    EXPECT_EQ(all.value("counts", Json::object()).value("failed", -1), 1);
    EXPECT_EQ(all.value("counts", Json::object()).value("total", -1), 4);
    EXPECT_FALSE(all.contains("shard"));
    EXPECT_EQ(deviceEntry(all, devices[3]->port()).value("result", std::string()), "failed");
    // the same shard twice is refused, and nothing is written
    const CliRun twice = runCli(options({"merge-reports", "a.json", "a.json", "-o", "twice.json"}));
    EXPECT_EQ(twice.exitCode, 2) << twice.out << twice.err;
    EXPECT_NE(twice.err.find("a.json: the device 127.0.0.1:"), std::string::npos) << twice.err;
    EXPECT_FALSE(std::filesystem::exists(m_dir / "twice.json"));
}

TEST_F(CliEndToEnd, AnOpenFileLimitBelowTheJobsLowersThemOrRefusesWithTheNumbers)
{
    std::string inventory;
    std::vector<DeviceSimulator*> devices;
    for (int i = 0; i < 4; ++i) {
        devices.push_back(&addDevice());
        inventory += address(*devices.back()) + "\n";
    }
    writeFile(m_dir / "fw.spic32", firmware(300));
    writeFile(m_dir / "devices.txt", inventory);
    // The shell lowers the limit for itself, and exec then replaces it with the program, which
    // inherits the limit. Because of exec no shell is left in between, so the exit code is the
    // program's own.
    const auto underLimit = [&](int limit) {
        CliProcess::Options run = options({"-c",
                                           "ulimit -n " + std::to_string(limit) + " && exec " + LARKSPAN_CLI +
                                               " upload fw.spic32 --hosts devices.txt --jobs 4"});
        run.program = "/bin/sh";
        return runCli(run);
    };
    // 20 files: room for two devices at once besides what the process holds
    const CliRun lowered = underLimit(20);
    EXPECT_EQ(lowered.exitCode, 0) << lowered.out << lowered.err;
    EXPECT_NE(lowered.err.find("only 20 files may be open: 2 devices at once instead of 4"), std::string::npos)
        << lowered.err;
    EXPECT_NE(lowered.out.find("4 devices: 4 ok, 0 failed"), std::string::npos) << lowered.out;
    const CliRun refused = underLimit(12);
    EXPECT_EQ(refused.exitCode, 2) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("only 12 files may be open, too few for one device"), std::string::npos)
        << refused.err;
    // The four sessions are those of the first run. The refused one ended before it connected to
    // anything.
    EXPECT_EQ(sessionCount(), 4u);
}

// Unlike the usage cases above, these compare both streams in full, so a stray extra line or a
// missing line end fails the case too.
struct MessageCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    int exitCode;
    const char* out;  ///< all of standard output, when the case has one
    const char* err;  ///< all of standard error
};

// Needs no simulator: these runs end while the command line is being checked, or print a version.
// It therefore does not build on the larger fixture and makes a scratch folder itself.
class CliMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(CliMessages, NameTheToolAndSayWhatIsWrongInASentence)
{
    const MessageCase& c = GetParam();
    char pattern[] = "/tmp/cli-messages.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // LANG=C fixes the language and the character set, so the expected texts do not depend on the
    // machine; the one German case asks for its language with --lang. The program is named by each
    // case because two tools share this table.
    CliProcess::Options run{c.args, {{"LANG", "C"}}, pattern, false, c.program};
    const CliRun result = runCli(run, 20s);
    std::filesystem::remove_all(pattern);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
}

// The hint at the end names the help of the command in use once one was given, and the general
// help otherwise. An unknown option is quoted without its value, so --bogus=1 is reported as
// --bogus. The version texts are joined from adjacent literals, which works only while QV_VERSION
// is a string literal.
INSTANTIATE_TEST_SUITE_P(
    BothTools, CliMessages,
    ::testing::Values(
        MessageCase{"larkspan_unknown", LARKSPAN_CLI, {"--bogus"}, 2, "",
                    "larkspan-cli: unknown option --bogus; see larkspan-cli --help\n"},
        MessageCase{"larkspan_unknown_after_command", LARKSPAN_CLI, {"upload", "--bogus=1"}, 2, "",
                    "larkspan-cli: unknown option --bogus; see larkspan-cli upload --help\n"},
        MessageCase{"larkspan_no_command", LARKSPAN_CLI, {}, 2, "",
                    "larkspan-cli: a command is required (upload, download, merge-reports); see larkspan-cli "
                    "--help\n"},
        MessageCase{"larkspan_range", LARKSPAN_CLI, {"upload", "f", "-j", "0"}, 2, "",
                    "larkspan-cli: --jobs takes a number from 1 to 256, not 0; see larkspan-cli upload --help\n"},
        MessageCase{"larkspan_twice", LARKSPAN_CLI, {"upload", "f", "-H", "a", "--host", "b"}, 2, "",
                    "larkspan-cli: --host is given more than once; see larkspan-cli upload --help\n"},
        MessageCase{"larkspan_no_value", LARKSPAN_CLI, {"download", "f", "-l"}, 2, "",
                    "larkspan-cli: --login needs a value; see larkspan-cli download --help\n"},
        MessageCase{"larkspan_extra", LARKSPAN_CLI, {"upload", "f", "g"}, 2, "",
                    "larkspan-cli: unexpected argument g; see larkspan-cli upload --help\n"},
        MessageCase{"larkspan_choice_german", LARKSPAN_CLI, {"upload", "f", "--lang", "de", "--port", "0"}, 2, "",
                    "larkspan-cli: --port nimmt eine Zahl von 1 bis 65535, nicht 0; siehe larkspan-cli upload "
                    "--help\n"},
        MessageCase{"larkspan_shard_form", LARKSPAN_CLI, {"upload", "f", "--hosts", "x", "--shard", "3/2"}, 2, "",
                    "larkspan-cli: --shard 3/2: expected K/N with 1 <= K <= N, such as 2/4\n"},
        MessageCase{"larkspan_version", LARKSPAN_CLI, {"-V"}, 0, "larkspan-cli " QV_VERSION "\n", ""},
        MessageCase{"corlette_unknown", CORLETTE_CLI, {"info", "-p", "x", "--bogus"}, 2, "",
                    "corlette-cli: unknown option --bogus; see corlette-cli info --help\n"},
        MessageCase{"corlette_required", CORLETTE_CLI, {"load", "-d", "1"}, 2, "",
                    "corlette-cli: FILE is required; see corlette-cli load --help\n"},
        MessageCase{"corlette_range", CORLETTE_CLI, {"info", "-p", "x", "--wait", "0"}, 2, "",
                    "corlette-cli: --wait takes a number from 1 to 86400, not 0; see corlette-cli info --help\n"},
        MessageCase{"corlette_choice", CORLETTE_CLI, {"info", "-p", "x", "--lang", "fr"}, 2, "",
                    "corlette-cli: --lang takes de|en, not fr; see corlette-cli info --help\n"},
        MessageCase{"corlette_version", CORLETTE_CLI, {"--version"}, 0, "corlette-cli " QV_VERSION "\n", ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace larkspan::testing
