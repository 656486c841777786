// Login, upload and configuration download over loopback against the simulated device (which runs on a thread
// of its own), through the real exchange code with a fake window.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "larkspan/engine/larkspan_exchanges.h"
#include "sim/network/larkspan_device_sim.h"
#include "tests/larkspan/engine/fake_larkspan_ui.h"
#include "tests/larkspan/engine/u16_text.h"
#include "tests/platform/unprivileged_child.h"
#include "tests/platform/temp_folder.h"

using namespace larkspan;
using larkspan::testing::FakeLarkspanUi;
using larkspan_sim::DeviceSimulator;
using larkspan_sim::Fault;
using larkspan_sim::SessionRecord;
using larkspan_sim::SimOptions;
using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace larkspan::testing;

namespace {

// A file that is missing or cannot be opened reads as an empty string, so a comparison with real
// content fails instead of throwing.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// File bytes without zero bytes, so that the diagnostics' msgLen equals the page length.
std::string fileBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // Letters from A to Z in a pattern that shifts by one every 26 bytes: byte 0 is A, byte 1
        // is H, and byte 26 is B, since (182 + 1) % 26 is 1. The pages of a test file therefore
        // differ from each other, and one sent twice or in the wrong order is noticed.
        bytes[i] = static_cast<char>('A' + (i * 7 + i / 26) % 26);
    }
    return bytes;
}

/// Configuration pages as the device's EEPROM often holds them: each begins with a zero byte.
std::vector<std::string> pagesBeginningWithZero(int count)
{
    std::vector<std::string> pages = DeviceSimulator::samplePages(count);
    for (std::string& page : pages) {
        page[0] = '\0';
    }
    return pages;
}

// The options for one simulated device. The default password equals the one typeLogin types, so
// loginOk works with each device built here unless a test changes it. faultAfterPages sets where a
// fault in the middle of a transfer begins.
SimOptions device(Fault fault = Fault::None, int faultAfterPages = 2, std::vector<std::string> pages = {},
                  std::string password = "demo")
{
    SimOptions options;
    options.fault = fault;
    options.faultAfterPages = faultAfterPages;
    options.configPages = std::move(pages);
    options.password = std::move(password);
    return options;
}

// Bounds that a healthy loopback exchange does not reach. Tests about waiting take this set and
// replace the one bound they are about.
SessionTimeouts testTimeouts()
{
    SessionTimeouts timeouts;
    timeouts.connect = 5s;
    timeouts.reply = 5s;
    timeouts.endAck = 5s;
    timeouts.fragment = 1s;
    return timeouts;
}

// Joins the real session and exchange code to the fake window and a simulated device. A test
// starts the device, logs in, sets the fake's answers and runs a command; then it checks the
// window's side in m_ui and the device's side through deviceSession.
class Exchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings.iniPath = dir().string();
        m_settings.dataPath = dir().string();
        m_settings.settingsPath = dir() / "Larkspan.ini";
        // Lets the session serve the fake window while it waits. Without it a stop set from onPump
        // could not take effect inside a wait.
        m_session.setPump([this] { m_ui.pump(false); });  // as the window does
    }
    // Closes the client's side while the simulator still exists, because m_sim is destroyed later,
    // together with the fixture.
    void TearDown() override { m_session.closeDevice(); }

    std::filesystem::path dir() const { return m_dir.Path(); }

    // Starts a device, replacing one that is already there. The port belongs to the new device, so
    // typeLogin has to run again afterwards. The clientTimeout argument overrides the value in the
    // options.
    void startDevice(SimOptions options = {}, std::chrono::milliseconds clientTimeout = 10s)
    {
        options.clientTimeout = clientTimeout;
        m_sim = std::make_unique<DeviceSimulator>(std::move(options));
        ASSERT_TRUE(m_sim->start());
    }

    // Fills the login fields for the current device. It reads the port from m_sim, so startDevice
    // must have run before.
    void typeLogin(const char* password = "demo", const char* login = "qv410")
    {
        m_ui.fields[kHostField] = u"127.0.0.1"s;
        m_ui.fields[kPortField] = num(m_sim->port());
        m_ui.fields[kLoginField] = u16(login);
        m_ui.fields[kPasswordField] = u16(password);
    }

    // Logs in and then forgets the login's own box, so that a test can count the boxes of the
    // transfer alone. The same command disconnects when a device is connected, so this must be
    // called while unconnected.
    void loginOk()
    {
        typeLogin();
        m_exchanges.connectCommand();
        ASSERT_EQ(m_session.connected, 1) << m_ui.boxes.size();
        m_ui.boxes.clear();
    }

    // Writes a test file of the given size, replacing one of the same name, and returns its path
    // in the form the window's dialogs give.
    std::u16string writeInput(const std::string& name, size_t size)
    {
        const std::filesystem::path path = dir() / name;
        std::ofstream(path, std::ios::binary) << fileBytes(size);
        return u16(path.string());
    }

    /// The record of connection `number` (1-based) once it has ended.
    SessionRecord deviceSession(size_t number = 1)
    {
        // The record is complete once the connection has ended. A test that leaves the device
        // connected must close the session first, or this waits the full 20 seconds and fails.
        EXPECT_TRUE(m_sim->waitForSessions(number, 20s));
        const auto sessions = m_sim->sessions();
        // An empty record in place of an index beyond the end: the checks that follow then fail
        // with a message instead of reading outside the list.
        return sessions.size() >= number ? sessions[number - 1] : SessionRecord{};
    }

    /// What the directory holds besides the settings file: no temporary file may stay behind.
    std::vector<std::string> filesInDir() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir())) {
            if (entry.path().filename() != "Larkspan.ini") {
                names.push_back(entry.path().filename().string());
            }
        }
        // A directory is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    /// The one "Error" box a broken transfer ends with: its headline, then the file's line.
    void expectFailure(const platform::Bilingual& headline, const std::u16string& fileLine,
                       const std::u16string& limitText = {}) const
    {
        ASSERT_EQ(m_ui.boxes.size(), 1u);
        EXPECT_EQ(m_ui.boxes[0].first, BoxKind::Error);
        // The line with the address closes the text. limitText fills the placeholder of the
        // headline that names a size limit; the other callers leave it empty.
        const std::u16string expected = fillText(headline.In(Language::English), {limitText}) + u"\n" +
                                        fileLine + u"\n" + u"Connection to 127.0.0.1:"s + num(m_sim->port()) +
                                        u" closed again!";
        // Compares the end of the box, as other text may stand before the headline.
        EXPECT_TRUE(endsWith(m_ui.boxes[0].second, expected)) << utf8(m_ui.boxes[0].second);
        EXPECT_EQ(m_session.connected, 0);
        EXPECT_FALSE(m_session.isOpen());
        // A transfer that fails in this way closes the connection but does not restart the window.
        // The uploads in BrokenUpload end differently and do restart it.
        EXPECT_EQ(m_ui.restarts, 0);
    }

    std::pair<BoxKind, std::u16string> box(BoxKind kind, TextNumber number) const
    {
        return {kind, text(Language::English, number)};
    }
    // The text of a normal end, the same for upload and download. A download without a chosen file
    // shows it with an empty path.
    std::u16string endText(const std::u16string& path) const
    {
        return fillText(text(Language::English, kUploadedText), {path, u"127.0.0.1"s, num(m_sim->port())});
    }

    // The order of the members matters: the exchanges hold on to the session, the settings, the
    // window and the diagnostics, so these come first and outlive them. The folder is declared
    // first and goes last.
    platform_tests::TempFolder m_dir;
    LarkspanSettings m_settings;
    FakeLarkspanUi m_ui;
    std::ostringstream m_diag;
    DeviceSession m_session{testTimeouts()};
    LarkspanExchanges m_exchanges{m_session, m_settings, Language::English, m_ui, m_diag};
    std::unique_ptr<DeviceSimulator> m_sim;
};

// ---- login ----

TEST_F(Exchange, AcceptedLoginConnectsAndStoresTheSettingsButNotThePassword)
{
    // The password holds a percent sign, which would be changed if it were used as a format
    // string, and a slash, the character that also separates login and password in what the device
    // receives.
    startDevice(device(Fault::None, 2, {}, "pa%ss/1"));
    typeLogin("pa%ss/1");
    m_ui.fields[kHostField] = u"127.0.0.1"s;
    m_exchanges.connectCommand();

    EXPECT_EQ(m_session.connected, 1);
    EXPECT_EQ(m_ui.lastCaption(kConnectButton), u"Disconnect"s);
    EXPECT_EQ(m_ui.fields[kMessageField], u"AUTHORIZED: qv410"s);
    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0], box(BoxKind::Notion, kLoginDoneText));
    EXPECT_EQ(m_ui.restarts, 0);
    EXPECT_EQ(m_ui.settingsNotSavedCalls, 0);

    const std::string ini = readFile(dir() / "Larkspan.ini");
    EXPECT_NE(ini.find("IP_ADDR:127.0.0.1\r\n"), std::string::npos);
    EXPECT_NE(ini.find("PORT:" + std::to_string(m_sim->port()) + "\r\n"), std::string::npos);
    EXPECT_NE(ini.find("LOGIN:qv410\r\n"), std::string::npos);
    // The password may reach neither the settings file nor the diagnostics. Searching for its
    // first part is enough, since that part occurs in nothing else that is written.
    EXPECT_EQ(ini.find("pa%ss"), std::string::npos);
    EXPECT_EQ(m_diag.str().find("pa%ss"), std::string::npos);

    // Closing here also ends the session at the device, which the check of the credentials below
    // waits for.
    m_exchanges.connectCommand();  // now as Disconnect
    EXPECT_EQ(m_session.connected, 0);
    EXPECT_EQ(m_ui.lastCaption(kConnectButton), u"Connect"s);
    EXPECT_EQ(m_ui.boxes.back().second,
              u"Connection to 127.0.0.1:"s + num(m_sim->port()) + u" closed!");
    // the password went out exactly as typed
    EXPECT_EQ(deviceSession().credentials, std::vector<std::string>{"qv410/pa%ss/1"});
}

TEST_F(Exchange, AcceptedLoginWhoseSettingsCannotBeKeptTellsTheWindow)
{
    struct Case {
        const char* name;
        bool writable;          ///< as the start found the settings
        const char* folder;     ///< the settings file's folder below the test's
    };
    // The two ways to lose the settings: they were known to be unwritable beforehand, or the
    // attempt to write them fails because the folder "gone" does not exist. The empty folder name
    // in the first row leaves the file directly in the test's folder.
    const Case cases[] = {
        {"found unwritable at the start", false, ""},
        {"the rewrite fails", true, "gone"},
    };
    // One device serves both rows; each row logs in and out again.
    startDevice();
    for (const Case& c : cases) {
        m_settings.writable = c.writable;
        m_settings.settingsPath = dir() / c.folder / "Larkspan.ini";
        m_ui.settingsNotSavedCalls = 0;
        m_ui.boxes.clear();
        typeLogin();
        m_exchanges.connectCommand();

        // the login stands; only its settings are not kept, and the window is told so
        EXPECT_EQ(m_session.connected, 1) << c.name;
        ASSERT_EQ(m_ui.boxes.size(), 1u) << c.name;
        EXPECT_EQ(m_ui.boxes[0], box(BoxKind::Notion, kLoginDoneText)) << c.name;
        EXPECT_EQ(m_ui.settingsNotSavedCalls, 1) << c.name;
        // Checked in the first row too: settings marked as unwritable are not even tried, although
        // the folder itself would take the file.
        EXPECT_FALSE(std::filesystem::exists(m_settings.settingsPath)) << c.name;
        m_exchanges.connectCommand();  // as Disconnect
        EXPECT_EQ(m_session.connected, 0) << c.name;
    }
}

struct LoginCase {
    const char* name;
    Fault fault;
    const char* password;
    int connected;
    TextNumber boxText;  // kLoginDoneText (a Notion) when accepted, else the Error text
    // How many times login and password went out, as the device counted them.
    int credentialsSent;
};

class LoginAnswers : public Exchange, public ::testing::WithParamInterface<LoginCase> {};

// Runs one login against one behaviour of the device, and checks what the window shows and how
// often the credentials were sent.
TEST_P(LoginAnswers, EndAsTheDeviceAnswers)
{
    const LoginCase& c = GetParam();
    startDevice(device(c.fault));
    const std::string iniBefore = "untouched";
    // Known content, so that a refused login can be shown to leave the settings file alone.
    std::ofstream(dir() / "Larkspan.ini", std::ios::binary) << iniBefore;
    typeLogin(c.password);
    m_exchanges.connectCommand();

    EXPECT_EQ(m_session.connected, c.connected);
    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0], box(c.connected ? BoxKind::Notion : BoxKind::Error, c.boxText));
    // An answer that refuses the login, or that cannot be understood, restarts the window.
    // Failures before any answer, as in SetUpFailuresStayUnconnected, do not.
    EXPECT_EQ(m_ui.restarts, c.connected ? 0 : 1);
    if (!c.connected) {
        EXPECT_EQ(readFile(dir() / "Larkspan.ini"), iniBefore);
        EXPECT_FALSE(m_session.isOpen());
    }
    if (c.boxText == kLoginRejectedText) {
        EXPECT_EQ(m_ui.fields[kMessageField], u"NOT AUTHORIZED: wrong username/password"s);
    }
    // An accepted login is still open here, and its record is not finished until the connection
    // ends.
    m_session.closeDevice();
    EXPECT_EQ(static_cast<int>(deviceSession().credentials.size()), c.credentialsSent);
}

// The last number in a row is the count of credentials sent. A device that asks twice gets them
// twice; one that asks without end gets them 8 times before the login is given up; one whose
// request carries a line end gets none, because the request is not recognised. Texts split by the
// network must give the same result as whole ones.
INSTANTIATE_TEST_SUITE_P(
    Device, LoginAnswers,
    ::testing::Values(
        LoginCase{"Accepted", Fault::None, "demo", 1, kLoginDoneText, 1},
        LoginCase{"WrongPassword", Fault::None, "nope", 0, kLoginRejectedText, 1},
        LoginCase{"Rejected", Fault::RejectLogin, "demo", 0, kLoginRejectedText, 1},
        LoginCase{"RepeatedRequest", Fault::RepeatRequest, "demo", 1, kLoginDoneText, 2},
        LoginCase{"RequestWithoutEnd", Fault::RequestForever, "demo", 0, kUnexpectedText, 8},
        LoginCase{"RequestWithCrLf", Fault::RequestCrLf, "demo", 0, kUnexpectedText, 0},
        LoginCase{"UnrelatedAnswer", Fault::UnexpectedAnswer, "demo", 0, kUnexpectedText, 1},
        LoginCase{"AnswerWithPartOfTheLogin", Fault::PartialLogin, "demo", 0, kUnexpectedText, 1},
        LoginCase{"TextsSplitByTheNetwork", Fault::SplitTexts, "demo", 1, kLoginDoneText, 1},
        LoginCase{"AnswerWithMoreAfterTheLogin", Fault::AuthorizedExtra, "demo", 1, kLoginDoneText, 1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Exchange, SetUpFailuresStayUnconnected)
{
    startDevice();
    // The probe listens to obtain a free port and is destroyed when the lambda returns, which
    // leaves a port number that refuses connections.
    const uint16_t freePort = [] {
        DeviceSimulator probe(device());
        probe.listen();
        return probe.port();
    }();  // closed again: nobody listens there now
    struct Case {
        std::u16string host;
        std::u16string port;
        TextNumber text;
    };
    // An empty host counts as not found, while a bad port counts as unreachable. The port 70000 is
    // beyond 65535 and must not be cut down to 16 bits, where it would become 4464 and could reach
    // something else.
    const Case cases[] = {
        {std::u16string(), u"9999"s, kHostNotFoundText},
        {u"127.0.0.1"s, num(freePort), kUnreachableText},
        {u"127.0.0.1"s, u"0"s, kUnreachableText},
        {u"127.0.0.1"s, u"70000"s, kUnreachableText},
    };
    for (const Case& c : cases) {
        m_ui.boxes.clear();
        m_ui.fields[kHostField] = c.host;
        m_ui.fields[kPortField] = c.port;
        m_exchanges.connectCommand();
        EXPECT_EQ(m_session.connected, 0);
        ASSERT_EQ(m_ui.boxes.size(), 1u);
        EXPECT_EQ(m_ui.boxes[0], box(BoxKind::Error, c.text)) << utf8(c.port);
        // These failures happen before the device has said anything, and the window stays as it
        // is.
        EXPECT_EQ(m_ui.restarts, 0);
    }
}

TEST_F(Exchange, CredentialsGoOutInTheDevicesCodePage)
{
    // the device holds the login and the password as Windows-1252 bytes
    SimOptions options = device(Fault::None, 2, {}, "\xE4\x80");
    // In Windows-1252 the letter u with diaeresis is the single byte FC, a with diaeresis is E4
    // and the euro sign is 80. In UTF-8 the same characters take two, two and three bytes.
    options.login = "J\xFCrgen";
    startDevice(std::move(options));
    typeLogin("\xC3\xA4\xE2\x82\xAC", "J\xC3\xBCrgen");  // "ä€", "Jürgen" as typed
    m_exchanges.connectCommand();

    EXPECT_EQ(m_session.connected, 1);
    // The device's message comes back in its code page and must be converted again before it is
    // shown.
    EXPECT_EQ(m_ui.fields[kMessageField], u16("AUTHORIZED: J\xC3\xBCrgen"));
    // The settings file keeps the login in the code page's bytes, not in UTF-8.
    EXPECT_NE(readFile(dir() / "Larkspan.ini").find("LOGIN:J\xFCrgen\r\n"), std::string::npos);
    m_session.closeDevice();
    EXPECT_EQ(deviceSession().credentials, std::vector<std::string>{"J\xFCrgen/\xE4\x80"});
}

TEST_F(Exchange, CharacterOutsideTheCodePageIsRefusedBeforeConnecting)
{
    startDevice();
    // A Greek capital omega and a Chinese character, neither of which exists in Windows-1252. Each
    // row spoils one of the two fields and leaves the other valid.
    const std::pair<const char*, const char*> cases[] = {
        {"qv410", "\xCE\xA9mega"},  // password
        {"\xE4\xB8\xAD", "demo"},   // login
    };
    for (const auto& [login, password] : cases) {
        m_ui.boxes.clear();
        typeLogin(password, login);
        m_exchanges.connectCommand();
        EXPECT_EQ(m_session.connected, 0);
        ASSERT_EQ(m_ui.boxes.size(), 1u);
        EXPECT_EQ(m_ui.boxes[0].first, BoxKind::Error);
        // The message has to name the field that holds the character, so the expected beginning
        // depends on which one was spoiled.
        EXPECT_TRUE(startsWith(m_ui.boxes[0].second, std::string(login) == "qv410" ? u"Password holds"
                                                                                  : u"Login Name holds"));
    }
    EXPECT_EQ(m_ui.restarts, 0);
    // Not even a connection was made: the check comes before the connect.
    EXPECT_TRUE(m_sim->sessions().empty());  // nothing was sent
}

TEST_F(Exchange, HostLookUpThatRunsOutOfTimeIsAHostNotFound)
{
    startDevice();
    // a look-up that hangs until the test lets it go
    auto release = std::make_shared<std::promise<void>>();
    // The resolver keeps its own copy of the shared future, so it stays valid even if the look-up
    // is still waiting after the command has given up on it.
    std::shared_future<void> released = release->get_future().share();
    m_session.setResolver([released](const std::string&, uint16_t) -> std::optional<platform::Endpoint> {
        // Limits the hang to 10 seconds in case the test ends early and the promise is not
        // fulfilled.
        released.wait_for(10s);
        return std::nullopt;
    });
    SessionTimeouts quick = testTimeouts();
    // Far below the 10 seconds of the resolver, so the command has to return because of its bound
    // and not because the look-up ended.
    quick.lookup = 50ms;
    quick.connect = 50ms;
    m_session.setTimeouts(quick);
    typeLogin();
    m_exchanges.connectCommand();
    // Lets the abandoned look-up finish once the command has returned.
    release->set_value();

    EXPECT_EQ(m_session.connected, 0);
    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0], box(BoxKind::Error, kHostNotFoundText));
}

TEST_F(Exchange, ConnectToADeviceThatNeverAnswersIsBounded)
{
    startDevice();
    // a listener whose queue is full: further connection attempts get no answer at all
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is 0, so the system picks a free one; getsockname reads it back
    // afterwards.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    // With a backlog of 0 the queue holds very few connections, and four attempts fill it. The
    // sockets are non-blocking, because the later attempts get no answer and would otherwise hold
    // up the test itself.
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(fillers.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    SessionTimeouts quick = testTimeouts();
    quick.connect = 300ms;
    quick.lookup = 300ms;
    m_session.setTimeouts(quick);
    m_ui.fields[kHostField] = u"127.0.0.1"s;
    m_ui.fields[kPortField] = num(ntohs(address.sin_port));
    m_exchanges.connectCommand();

    EXPECT_EQ(m_session.connected, 0);
    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0], box(BoxKind::Error, kUnreachableText));
    // Shows that the wait ran in slices with the window served in between, not as one blocking
    // connect.
    EXPECT_GT(m_ui.pumps, 0);  // the window was served while the connect waited
    for (int fd : fillers) {
        ::close(fd);
    }
    ::close(listener);
}

// A stop is taken at once in every phase before the transfer: the look-up, the connect, the login rounds and
// the mode request, each of which would otherwise wait out a bound of a minute here.
enum class StopPhase { Lookup, Connect, SilentListener, SlowRequest, UploadModeRequest, DownloadRequest };

struct PhaseStopCase {
    const char* name;
    StopPhase phase;
};

class StopBeforeTheTransfer : public Exchange, public ::testing::WithParamInterface<PhaseStopCase> {};

// Brings the exchange into one phase, asks for the stop from inside the wait, and checks that the
// command returns long before the phase's own bound.
TEST_P(StopBeforeTheTransfer, EndsAtOnceAsStopped)
{
    const PhaseStopCase& c = GetParam();
    // These two phases come after a successful login; the other four take place inside the connect
    // command.
    const bool transfer = c.phase == StopPhase::UploadModeRequest || c.phase == StopPhase::DownloadRequest;
    // SlowRequest keeps the login going round, and SilentAfterLogin accepts the login but leaves
    // the mode request unanswered. The look-up and connect phases need no fault, because the test
    // itself makes them hang.
    startDevice(device(c.phase == StopPhase::SlowRequest ? Fault::SlowRequest
                       : transfer                         ? Fault::SilentAfterLogin
                                                          : Fault::None));
    // A minute for each wait, so that a quick return can come from the stop alone and not from a
    // timeout.
    SessionTimeouts patient = testTimeouts();
    patient.lookup = 60s;
    patient.connect = 60s;
    patient.reply = 60s;
    m_session.setTimeouts(patient);
    typeLogin();

    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // Shared with the resolver, which sets it when the look-up really begins. It is atomic because
    // the look-up may run on another thread than the pump that reads it.
    auto lookupCalled = std::make_shared<std::atomic<bool>>(false);
    int listener = -1;
    std::vector<int> fillers;
    // Opens a listener on a free port and points the port field at it. It has to run after
    // typeLogin, which would put the simulator's port back.
    const auto listenOnLoopback = [&](int backlog) {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, backlog), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_ui.fields[kPortField] = num(ntohs(address.sin_port));
        return address;
    };
    switch (c.phase) {
        case StopPhase::Lookup:
            // a look-up that hangs far beyond the test unless released
            m_session.setResolver(
                [released, lookupCalled](const std::string&, uint16_t) -> std::optional<platform::Endpoint> {
                    lookupCalled->store(true);
                    // Longer than the look-up's bound of 60 seconds, so the resolver cannot end
                    // the phase by itself.
                    released.wait_for(120s);
                    return std::nullopt;
                });
            break;
        case StopPhase::Connect: {
            // a full queue: the connect gets no answer at all
            const sockaddr_in address = listenOnLoopback(0);
            for (int i = 0; i < 4; ++i) {
                fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
                ::connect(fillers.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
            }
            break;
        }
        case StopPhase::SilentListener:
            listenOnLoopback(4);  // the system takes the connection; nobody ever speaks on it
            break;
        case StopPhase::SlowRequest:
        case StopPhase::UploadModeRequest:
        case StopPhase::DownloadRequest:
            break;
    }
    if (transfer) {
        // The login is done before onPump is installed, so the pumps of the login do not count
        // towards the fifth one.
        loginOk();
        m_ui.uploadFile = writeInput("fw.spic32", 300);
        m_ui.downloadFile = u16((dir() / "dev.qvconf").string());
    }
    // the user asks to stop a few slices into the phase's wait
    int pumpsSeen = 0;
    std::chrono::steady_clock::time_point stoppedAt{};
    m_ui.onPump = [&](bool) {
        const bool inPhase = c.phase != StopPhase::Lookup || lookupCalled->load();
        // The stop comes on the fifth pump counted in the phase, so the wait is already under way.
        // For the look-up, pumps before the resolver was called are left out.
        if (inPhase && ++pumpsSeen == 5) {
            m_ui.stop = true;
            stoppedAt = std::chrono::steady_clock::now();
        }
    };
    // The look-up, connect and login phases all run through connectCommand; the two transfer
    // phases call their own command on the open connection.
    const ExchangeOutcome outcome = c.phase == StopPhase::UploadModeRequest ? m_exchanges.upload()
                                    : c.phase == StopPhase::DownloadRequest ? m_exchanges.download()
                                                                            : m_exchanges.connectCommand();
    const auto reacted = std::chrono::steady_clock::now() - stoppedAt;
    // Frees the hanging look-up. In the other phases nobody waits for it, and setting it does no
    // harm.
    release->set_value();

    // Comes before the time is judged: if the stop was not requested, stoppedAt is still the
    // clock's zero and the measured time means nothing.
    ASSERT_TRUE(m_ui.stop);
    EXPECT_LT(reacted, 5s);  // every wait above is a minute long
    EXPECT_EQ(outcome.result, ExchangeResult::Stopped);
    EXPECT_EQ(outcome.cause, LinkFailure::Stopped);
    EXPECT_FALSE(m_session.isOpen());
    EXPECT_EQ(m_session.connected, 0);
    // A stop asked for by the user is not treated as a broken login, so the window is not
    // restarted.
    EXPECT_EQ(m_ui.restarts, 0);
    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0].first, BoxKind::Error);
    if (transfer) {
        EXPECT_TRUE(startsWith(m_ui.boxes[0].second, u"Transfer stopped!\n")) << utf8(m_ui.boxes[0].second);
    } else {
        EXPECT_EQ(m_ui.boxes[0].second, u"Login stopped!\nConnection closed!"s);
    }
    if (c.phase == StopPhase::SlowRequest) {
        // stopped in the rounds of the login, after the answer to the first request
        EXPECT_EQ(deviceSession().credentials, std::vector<std::string>{"qv410/demo"});
    }
    if (c.phase == StopPhase::SilentListener) {
        // the connection the system had taken for the listener is closed: it reads as ended
        const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(accepted, 0);
        char byte = 0;
        // A return value of 0 is the orderly end of the stream. Had the client left its socket
        // open, this call would wait.
        EXPECT_EQ(::recv(accepted, &byte, 1, 0), 0);
        ::close(accepted);
    }
    for (int fd : fillers) {
        ::close(fd);
    }
    // Stays at -1 in the phases that do not open a listener of their own.
    if (listener >= 0) {
        ::close(listener);
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, StopBeforeTheTransfer,
                         ::testing::Values(PhaseStopCase{"HostLookUp", StopPhase::Lookup},
                                           PhaseStopCase{"Connect", StopPhase::Connect},
                                           PhaseStopCase{"LoginToASilentListener", StopPhase::SilentListener},
                                           PhaseStopCase{"LoginRequestedAgainAndAgain", StopPhase::SlowRequest},
                                           PhaseStopCase{"UploadModeRequest", StopPhase::UploadModeRequest},
                                           PhaseStopCase{"DownloadRequest", StopPhase::DownloadRequest}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- upload ----

struct UploadCase {
    const char* name;
    const char* file;
    size_t size;
    Fault fault;
    // The request that puts the device into the mode for this kind of file; the exchange chooses
    // it by the file's name.
    const char* request;
    // Where each page's data comes from in the file. The offsets need not follow on from each
    // other: in a configuration file the line end between two records is skipped.
    std::vector<std::pair<size_t, size_t>> pages;  // offset, length
    const char* counts;                            // as the confirmation shows them
};

class Upload : public Exchange, public ::testing::WithParamInterface<UploadCase> {};

// Runs a whole upload and compares both ends: what the window was told, and what the device
// received byte by byte.
TEST_P(Upload, SendsEveryPageAndTheEndBlock)
{
    const UploadCase& c = GetParam();
    startDevice(device(c.fault));
    loginOk();
    const std::u16string path = writeInput(c.file, c.size);
    m_ui.uploadFile = path;
    m_exchanges.upload();

    ASSERT_EQ(m_ui.confirmations.size(), 1u);
    EXPECT_TRUE(contains(m_ui.confirmations[0], u16(c.counts)))
        << utf8(m_ui.confirmations[0]);
    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0], std::make_pair(BoxKind::Notion, endText(path)));
    EXPECT_EQ(m_ui.restarts, 0);
    EXPECT_EQ(m_session.connected, 0);
    EXPECT_FALSE(m_session.isOpen());
    // The file field is cleared once the transfer has ended, while the settings remember the path
    // for the next dialog.
    EXPECT_EQ(m_ui.fields[kFileField], std::u16string());
    EXPECT_EQ(m_ui.lastCaption(kUploadButton), u"Upload"s);
    EXPECT_EQ(m_ui.lastCaption(kConnectButton), u"Connect"s);
    EXPECT_EQ(m_settings.dataPath, utf8(path));

    const SessionRecord device = deviceSession();
    // The message is evaluated when the check has failed, and then there is at least one error to
    // show.
    EXPECT_TRUE(device.errors.empty()) << device.errors.front();
    ASSERT_EQ(device.modeRequests, std::vector<std::string>{c.request});
    EXPECT_TRUE(device.endBlock);
    const std::string content = fileBytes(c.size);
    ASSERT_EQ(device.pages.size(), c.pages.size());
    for (size_t i = 0; i < c.pages.size(); ++i) {
        // Page numbers count from 0 and are consecutive.
        EXPECT_EQ(device.pages[i].number, i);
        // The length announced for a page is its data plus 32 bytes: 128 gives 160, and the last
        // 44 bytes of a 300-byte file give 76.
        EXPECT_EQ(device.pages[i].msgLen, static_cast<int>(c.pages[i].second + 32));
        EXPECT_EQ(device.pages[i].data, content.substr(c.pages[i].first, c.pages[i].second)) << "page " << i;
    }
}

// 300 bytes are two full pages of 128 and a rest of 44. Shared by the rows that vary the device's
// behaviour and not the file.
const std::vector<std::pair<size_t, size_t>> k300 = {{0, 128}, {128, 128}, {256, 44}};

// The confirmation counts in units of 512 bytes for firmware: 1000 bytes are 1 page and 488 bytes,
// though they travel as 8 blocks, seven of 128 and one of 104. A configuration record is 130
// bytes, 128 of data and a line end, so the second begins at offset 130. With 259 bytes the second
// record is one byte short, and its remaining 129 bytes all go out as data. The rows after these
// vary how the device words, splits or joins its answers.
INSTANTIATE_TEST_SUITE_P(
    Files, Upload,
    ::testing::Values(
        UploadCase{"Firmware300", "fw.spic32", 300, Fault::None, "USERMODE:NetLoad", k300,
                   "300 Byte, 0 Pages, 300 Bytes"},
        UploadCase{
            "Firmware1000",
            "fw.spic32",
            1000,
            Fault::None,
            "USERMODE:NetLoad",
            {{0, 128}, {128, 128}, {256, 128}, {384, 128}, {512, 128}, {640, 128}, {768, 128}, {896, 104}},
            "1 Pages, 488 Bytes"},
        UploadCase{"Config260",
                   "cfg.qvconf",
                   260,
                   Fault::None,
                   "USERMODE:WriteConf",
                   {{0, 128}, {130, 128}},
                   "31 Pages, 64 Bytes"},
        UploadCase{"Config259",
                   "cfg.qvconf",
                   259,
                   Fault::None,
                   "USERMODE:WriteConf",
                   {{0, 128}, {130, 129}},
                   "31 Pages, 64 Bytes"},
        UploadCase{"WebImage",
                   "MPFSImg2.bin",
                   200,
                   Fault::None,
                   "USERMODE:WebLoad",
                   {{0, 128}, {128, 72}},
                   "0 Pages, 200 Bytes"},
        UploadCase{"OtherModeReply", "fw.spic32", 300, Fault::OtherModeReply, "USERMODE:NetLoad", k300,
                   "300 Bytes"},
        UploadCase{"BlockEndAsLastAck", "fw.spic32", 300, Fault::BlockEndAck, "USERMODE:NetLoad", k300,
                   "300 Bytes"},
        UploadCase{"BlockEndAsLastAckInTwoParts", "fw.spic32", 300, Fault::SplitBlockEndAck,
                   "USERMODE:NetLoad", k300, "300 Bytes"},
        UploadCase{"StatusJoinedToBlockEnd", "fw.spic32", 300, Fault::Coalesced, "USERMODE:NetLoad", k300,
                   "300 Bytes"},
        UploadCase{"TextsSplitByTheNetwork", "fw.spic32", 300, Fault::SplitTexts, "USERMODE:NetLoad", k300,
                   "300 Bytes"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Exchange, UploadWritesItsDiagnostics)
{
    startDevice();
    loginOk();
    // 1600 bytes are 12 full pages and one of 64, thirteen in all. The last is block 12 at offset
    // 1536, announced with 64 + 32 = 96 bytes.
    m_ui.uploadFile = writeInput("fw.spic32", 1600);
    // Drops what the login wrote, so that the first line below is the upload's own.
    m_diag.str("");
    m_exchanges.upload();
    const std::string diag = m_diag.str();
    EXPECT_EQ(diag.rfind("USERMODE:NetLoad\r\n", 0), 0u) << diag.substr(0, 80);
    EXPECT_NE(
        diag.find(
            "Send Page - txBlockSize 128, blockSize 128, fReadBlockSize 128, fileOffset 0, msgLen 160\r\n"
            "MESSAGE:LEN:160 BLOCK#000000000\r\nrxBuf: ACK\r\n"),
        std::string::npos);
    EXPECT_NE(
        diag.find(
            "Send Page - txBlockSize 64, blockSize 128, fReadBlockSize 128, fileOffset 1536, msgLen 96\r\n"
            "MESSAGE:LEN:96 BLOCK#000000012\r\n"),
        std::string::npos);
    // Block 11 is the last full one and still announces 160 bytes; the change to 96 must come with
    // block 12 and not earlier.
    EXPECT_NE(diag.find("MESSAGE:LEN:160 BLOCK#000000011\r\n"), std::string::npos);
    EXPECT_NE(diag.find("rxBuf: BLOCK#END\r\n"), std::string::npos);
    // progress in whole 512-byte units after every fourth page, then the caption again
    EXPECT_EQ(m_ui.captions[kUploadButton], (std::vector<std::u16string>{u"1", u"2", u"3", u"Upload"}));
    // One repaint for each of the thirteen pages and one more.
    EXPECT_EQ(m_ui.repaints, 13 + 1);
}

// Some devices acknowledge the last page with the end text itself. The upload must take that as
// the end; waiting for another acknowledgement would run into the bound and restart the window.
TEST_F(Exchange, BlockEndAsLastAcknowledgementEndsWithoutAnotherRead)
{
    // the acknowledgement whole, and split by the network
    for (const Fault fault : {Fault::BlockEndAck, Fault::SplitBlockEndAck}) {
        // Each round gets a new device. The upload before it has closed the connection, so logging
        // in again is possible.
        startDevice(device(fault));
        loginOk();
        m_ui.uploadFile = writeInput("fw.spic32", 300);
        m_diag.str("");
        m_exchanges.upload();
        const std::string diag = m_diag.str();
        // The last line, "rxBuf: BLOCK#END" with its line end, is 18 characters long. The check
        // also keeps the subtraction below from going under zero.
        ASSERT_GE(diag.size(), 18u);
        EXPECT_EQ(diag.substr(diag.size() - 18), "rxBuf: BLOCK#END\r\n");
        size_t reads = 0;
        // Counts the reads by their marker in the diagnostics, moving on one character after each
        // find.
        for (size_t at = diag.find("rxBuf:"); at != std::string::npos; at = diag.find("rxBuf:", at + 1)) {
            ++reads;
        }
        EXPECT_EQ(reads, 3u);  // one per page, none after the end block
        EXPECT_EQ(m_ui.restarts, 0);
    }
}

/// A bound that only a device that falls silent on purpose lets pass; any answer comes long before it, even
/// on a machine under full load.
constexpr std::chrono::milliseconds kSilenceBound = 2s;
/// The end acknowledgement's bound where the test measures that the wait ends by it.
constexpr std::chrono::milliseconds kEndAckBound = 1500ms;
/// How long the device waits for the client before it closes on its own: far beyond kEndAckBound plus the
/// margin, so that a wait without its bound shows as too long.
constexpr std::chrono::milliseconds kPatientDevice = 60s;
// Room for a slow machine. Together with the bound it makes 21.5 seconds, still clearly below the
// 60 seconds after which the device would close and end the wait by itself.
constexpr std::chrono::milliseconds kEndAckMargin = 20s;

struct BrokenUploadCase {
    const char* name;
    Fault fault;
    const char* file;
    TextNumber boxText;  // kNoText: no box, the mismatch diagnostic instead
    // Pages the device had received when the upload ended; the test file of 1000 bytes has 8.
    size_t pagesAtDevice;
    bool endBlockAtDevice = false;
    /// The reply bound: short only where the device falls silent.
    std::chrono::milliseconds reply = 10s;
    /// True where the end acknowledgement never comes: the wait must end by its bound.
    bool endsByTheEndAckBound = false;
};

class BrokenUpload : public Exchange, public ::testing::WithParamInterface<BrokenUploadCase> {};

// Each of these uploads ends with the connection closed and the window restarted once. They differ
// in the box shown and in how far the device got.
TEST_P(BrokenUpload, Restarts)
{
    const BrokenUploadCase& c = GetParam();
    // The fault sets in after two pages where it belongs to the middle of a transfer. The device
    // is made patient just for the rows that measure the end bound.
    startDevice(device(c.fault, 2), c.endsByTheEndAckBound ? kPatientDevice : 10s);
    SessionTimeouts timeouts = testTimeouts();
    timeouts.reply = c.reply;
    timeouts.endAck = c.endsByTheEndAckBound ? kEndAckBound : 10s;
    m_session.setTimeouts(timeouts);
    loginOk();
    m_ui.uploadFile = writeInput(c.file, 1000);
    // Taken after the login, so that the measured time is the upload's alone.
    const auto started = std::chrono::steady_clock::now();
    m_exchanges.upload();
    const auto took = std::chrono::steady_clock::now() - started;

    if (c.endsByTheEndAckBound) {
        // ended by the bound: not before it, and long before the device would have given up
        EXPECT_GE(took, kEndAckBound);
        EXPECT_LT(took, kEndAckBound + kEndAckMargin);
    }

    EXPECT_EQ(m_ui.restarts, 1);
    EXPECT_EQ(m_session.connected, 0);
    EXPECT_FALSE(m_session.isOpen());
    // A refused mode request shows no box; its one trace is the text that ends the diagnostics.
    if (c.boxText == kNoText) {
        EXPECT_TRUE(m_ui.boxes.empty());
        const std::string diag = m_diag.str();
        const std::string mismatch = "USERMODE mismatch! Close sockets and restart!";
        EXPECT_EQ(diag.substr(diag.size() - mismatch.size()), mismatch);
    } else {
        ASSERT_EQ(m_ui.boxes.size(), 1u);
        EXPECT_EQ(m_ui.boxes[0], box(BoxKind::Error, c.boxText));
    }
    // The device's own count shows how far the upload really got, independent of what the window
    // was told.
    const SessionRecord device = deviceSession();
    EXPECT_EQ(device.pages.size(), c.pagesAtDevice);
    EXPECT_EQ(device.endBlock, c.endBlockAtDevice);
}

// Zero pages mean that the upload ended before the first block: the mode was not confirmed, or the
// name web.bin fits none of the known kinds. The faults in the middle leave 2 pages, and the rows
// without an end acknowledgement have all 8 pages and the end block at the device.
INSTANTIATE_TEST_SUITE_P(
    Device, BrokenUpload,
    ::testing::Values(BrokenUploadCase{"ModeReplyWithLineEnd", Fault::ModeReplyCrLf, "fw.spic32", kNoText, 0},
                      BrokenUploadCase{"SilentAfterLogin", Fault::SilentAfterLogin, "fw.spic32", kNoText, 0,
                                       false, kSilenceBound},
                      BrokenUploadCase{"ClosedMidUpload", Fault::CloseMidUpload, "fw.spic32", kWrongFileText,
                                       2},
                      BrokenUploadCase{"SilentMidUpload", Fault::SilentMidUpload, "fw.spic32", kWrongFileText,
                                       2, false, kSilenceBound},
                      BrokenUploadCase{"WrongKindOfFile", Fault::None, "web.bin", kWrongFileText, 0},
                      // all pages acknowledged, then no end acknowledgement: silence, or a flood of status
                      // texts that would hold the wait if every message renewed its bound
                      BrokenUploadCase{"NoEndAcknowledgement", Fault::NoBlockEnd, "fw.spic32", kWrongFileText,
                                       8, true, 10s, true},
                      BrokenUploadCase{"StatusFloodInsteadOfTheEnd", Fault::StatusFlood, "fw.spic32",
                                       kWrongFileText, 8, true, 10s, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Goes through the reasons to give up before anything is sent, on a single connection. Boxes and
// confirmations are not cleared in between, so the counts show which step added one.
TEST_F(Exchange, UploadThatStopsBeforeSendingKeepsTheConnection)
{
    startDevice();
    m_ui.uploadFile = writeInput("fw.spic32", 10);
    m_exchanges.upload();
    EXPECT_EQ(m_ui.boxes.back(), box(BoxKind::Error, kNotConnectedText));
    EXPECT_TRUE(m_ui.confirmations.empty());

    loginOk();
    m_ui.uploadFile.reset();  // dialog cancelled
    m_exchanges.upload();
    EXPECT_TRUE(m_ui.boxes.empty());

    m_ui.uploadFile = u16((dir() / "missing.spic32").string());
    m_exchanges.upload();
    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0], box(BoxKind::Error, kOpenFailedText));

    m_ui.uploadFile = writeInput("fw.spic32", 10);
    // The answer No leaves no box. The one counted below is still that of the file that could not
    // be opened.
    m_ui.confirmAnswer = false;
    m_exchanges.upload();
    EXPECT_EQ(m_ui.fields[kFileField], std::u16string());
    EXPECT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.confirmations.size(), 1u);

    // an empty file is refused before it is confirmed
    const std::u16string empty = writeInput("empty.spic32", 0);
    m_ui.uploadFile = empty;
    m_ui.confirmAnswer = true;
    m_exchanges.upload();
    ASSERT_EQ(m_ui.boxes.size(), 2u);
    EXPECT_EQ(m_ui.boxes[1],
              std::make_pair(BoxKind::Error,
                             u"Error: The file is empty, there is nothing to upload!\nFile: " + empty));
    // Still the one confirmation from the declined upload: the empty file did not lead to a second
    // question.
    EXPECT_EQ(m_ui.confirmations.size(), 1u);

    EXPECT_EQ(m_session.connected, 1);
    EXPECT_EQ(m_ui.restarts, 0);
    // Ends the session so that its record is complete; the record then proves that no mode was
    // requested in any of the steps.
    m_session.closeDevice();
    EXPECT_TRUE(deviceSession().modeRequests.empty());
}

// The size was taken as 1000 bytes for the confirmation, but 10 are left when the pages are read.
// The command reports the file and closes the connection, yet does not restart the window, since
// the device did nothing wrong.
TEST_F(Exchange, UploadFileThatCannotBeReadEndsWithAClearMessage)
{
    startDevice();
    loginOk();
    const std::u16string path = writeInput("fw.spic32", 1000);
    m_ui.uploadFile = path;
    // the file shrinks between the confirmation and the read
    m_ui.onConfirm = [&] { std::filesystem::resize_file(utf8(path), 10); };
    m_exchanges.upload();

    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0].first, BoxKind::Error);
    EXPECT_TRUE(
        startsWith(m_ui.boxes[0].second, u"Error: File could not be read!\nFile: "s + path));
    EXPECT_EQ(m_ui.restarts, 0);
    EXPECT_EQ(m_session.connected, 0);
    EXPECT_EQ(m_ui.lastCaption(kConnectButton), u"Connect"s);
    // The 10 bytes that are left are not sent as a short page either.
    EXPECT_TRUE(deviceSession().pages.empty());
}

TEST_F(Exchange, UploadStoppedByTheUserEndsThroughTheEndStep)
{
    startDevice();
    loginOk();
    const std::u16string path = writeInput("fw.spic32", 1000);
    m_ui.uploadFile = path;
    // the user asks to stop once the first 512 bytes are through
    m_ui.onCaption = [&](int id, const std::u16string& text) { m_ui.stop = id == kUploadButton && text == u"1"; };
    m_exchanges.upload();

    // The user's stop ends like a failure of the link: one Error box with headline, file and
    // address, and no restart.
    expectFailure(kTransferStoppedText, u"File: " + path);
    EXPECT_EQ(m_ui.lastCaption(kUploadButton), u"Upload"s);
    EXPECT_EQ(m_ui.lastCaption(kConnectButton), u"Connect"s);
    const SessionRecord device = deviceSession();
    // The caption changes to 1 after four pages of 128, which are 512 bytes. The stop takes effect
    // before a fifth page goes out, and without an end block the device cannot take the file for
    // complete.
    EXPECT_EQ(device.pages.size(), 4u);
    EXPECT_FALSE(device.endBlock);
}

TEST_F(Exchange, UploadStoppedAfterItsEndBlockSaysTheDeviceMayHaveTheFile)
{
    // the device takes the end block but does not acknowledge it; the user stops while the window waits
    startDevice(device(Fault::NoBlockEnd));
    SessionTimeouts patient = testTimeouts();
    // Longer than the test should take, so the stop has to end the wait.
    patient.endAck = 60s;
    m_session.setTimeouts(patient);
    loginOk();
    const std::u16string path = writeInput("fw.spic32", 300);
    m_ui.uploadFile = path;
    // Watches the device's own record from inside the pump, because the moment matters: the stop
    // may come only after the end block has arrived. Before the session is listed there is nothing
    // to look at, hence the check for an empty list.
    m_ui.onPump = [&](bool) {
        const auto sessions = m_sim->sessions();
        m_ui.stop = !sessions.empty() && sessions.back().endBlock;
    };
    m_exchanges.upload();

    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0].first, BoxKind::Error);
    // The box has to be open about the result: after the end block the client cannot know whether
    // the device kept the file.
    EXPECT_TRUE(startsWith(m_ui.boxes[0].second, 
        u"Transfer stopped after the end block had gone out!\nThe device may already have taken the file.\n"
        u"File: " +
        path))
        << utf8(m_ui.boxes[0].second);
    EXPECT_EQ(m_ui.restarts, 0);
    EXPECT_FALSE(m_session.isOpen());
    EXPECT_TRUE(deviceSession().endBlock);
}

TEST_F(Exchange, SomethingElseThanAFileIsRefusedWithoutOpeningIt)
{
    startDevice(device(Fault::None, 2, DeviceSimulator::samplePages(2)));
    loginOk();
    // opening a FIFO would wait for a writer without end
    const std::filesystem::path fifo = dir() / "pipe.spic32";
    // Creates the pipe without a writer. If the exchange opened it for reading in the ordinary
    // way, the test would hang here and not fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::u16string path = u16(fifo.string());
    m_ui.uploadFile = path;
    m_exchanges.upload();
    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0],
              std::make_pair(BoxKind::Error, u"Error: This is not a regular file!\nFile: " + path));
    // The upload refuses the pipe and keeps the connection, which the download below then uses
    // without a new login.
    EXPECT_EQ(m_session.connected, 1);  // nothing was sent yet
    EXPECT_TRUE(m_ui.confirmations.empty());

    m_ui.boxes.clear();
    m_ui.downloadFile = path;
    m_exchanges.download();
    // The download goes through its end step even when it refuses the target, so here the
    // connection is closed.
    expectFailure(kNotARegularFileText, path + u" was left unchanged.");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    // The target is examined before the device is asked, so the device saw a login and nothing
    // else.
    EXPECT_TRUE(deviceSession().modeRequests.empty());
}

// ---- configuration download ----

TEST_F(Exchange, DownloadWritesOneRecordPerPage)
{
    const auto pages = DeviceSimulator::samplePages(2);
    startDevice(device(Fault::None, 2, pages));
    loginOk();
    const std::u16string path = u16((dir() / "dev.qvconf").string());
    m_ui.downloadFile = path;
    m_diag.str("");
    m_exchanges.download();

    // Each page of 128 bytes is followed by a line end, which makes 130 bytes a record. That is
    // the layout the upload splits again.
    EXPECT_EQ(readFile(utf8(path)), pages[0] + "\r\n" + pages[1] + "\r\n");
    EXPECT_EQ(m_ui.captions[kDownloadButton], (std::vector<std::u16string>{u"1", u"2", u"Download"}));
    const std::string diag = m_diag.str();
    // Checked in pieces, because the values between them, such as a handle or a pointer, differ
    // from run to run.
    EXPECT_EQ(diag.rfind("USERMODE:ReadConf - started\r\nUSERMODE:ReadConf - GetSaveFile successful\r\n"
                         "USERMODE:ReadConf - CreateFile return value ",
                         0),
              0u);
    EXPECT_NE(
        diag.find("USERMODE:ReadConf - QV410 response: USERMODE:ReadConf\r\nUSERMODE:ReadConf - Buf ptr "),
        std::string::npos);
    EXPECT_NE(diag.find("USERMODE:ReadConf - EEPROM page # 2: "), std::string::npos);
    // The last line gives the bytes written, 2 records of 130, and then the number of pages.
    const std::string last = "USERMODE:ReadConf - WriteFile 260: 2\r\n";
    EXPECT_EQ(diag.substr(diag.size() - last.size()), last);
    ASSERT_EQ(m_ui.boxes.size(), 1u);
    EXPECT_EQ(m_ui.boxes[0], std::make_pair(BoxKind::Notion, endText(path)));
    EXPECT_EQ(m_session.connected, 0);
    EXPECT_EQ(m_ui.fields[kFileField], std::u16string());
    EXPECT_EQ(m_ui.restarts, 0);
    EXPECT_EQ(m_settings.dataPath, utf8(path));
}

struct DownloadCase {
    const char* name;
    Fault fault;
    // The number of pages the device holds; 0 makes it close right after its reply.
    int pagesServed;
    int faultAfterPages;
    // The size at which the download gives up.
    size_t maxImageBytes;
    /// Empty: a normal end, the file holds every page. Else the headline of the failure; the old file stays.
    const platform::Bilingual* failure = nullptr;
    /// Pages whose first byte is a zero byte.
    bool pagesBeginWithZero = false;
    /// The reply bound: short only where the device falls silent or drips (a page then takes 6.4 s).
    std::chrono::milliseconds reply = 10s;
};

class Download : public Exchange, public ::testing::WithParamInterface<DownloadCase> {};

// An old file stands at the target in each case. After a normal end it must be replaced
// completely, and after a failure it must be unchanged.
TEST_P(Download, ReplacesTheFileOnlyAfterANormalEnd)
{
    const DownloadCase& c = GetParam();
    const auto pages = c.pagesBeginWithZero ? pagesBeginningWithZero(c.pagesServed)
                                            : DeviceSimulator::samplePages(c.pagesServed);
    startDevice(device(c.fault, c.faultAfterPages, pages));
    SessionTimeouts timeouts = testTimeouts();
    timeouts.reply = c.reply;
    m_session.setTimeouts(timeouts);
    DownloadLimits limits;
    limits.maxImageBytes = c.maxImageBytes;
    m_exchanges.setDownloadLimits(limits);
    loginOk();
    const std::u16string path = u16((dir() / "dev.qvconf").string());
    std::ofstream(utf8(path)) << "old content";
    m_ui.downloadFile = path;
    m_exchanges.download();

    if (c.failure) {
        // The limit fills the headline of the download that is too large, and the path belongs to
        // the line about the old file.
        expectFailure(*c.failure, path + u" was left unchanged.", num(c.maxImageBytes));
        EXPECT_EQ(readFile(utf8(path)), "old content");
    } else {
        std::string expected;
        for (const std::string& page : pages) {
            expected += page + "\r\n";
        }
        EXPECT_EQ(readFile(utf8(path)), expected);
        EXPECT_EQ(m_ui.boxes, (std::vector{std::make_pair(BoxKind::Notion, endText(path))}));
        // the caption counted every page, however they came
        std::vector<std::u16string> counted;
        for (int page = 1; page <= c.pagesServed; ++page) {
            counted.push_back(num(page));
        }
        counted.push_back(u"Download"s);
        // Pages that arrive joined in one message must still be counted one by one, followed by
        // the button's own caption.
        EXPECT_EQ(m_ui.captions[kDownloadButton], counted);
    }
    // Holds for success and failure alike: one file, with no temporary one beside it.
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"dev.qvconf"});
    EXPECT_EQ(m_session.connected, 0);
    EXPECT_EQ(m_ui.lastCaption(kDownloadButton), u"Download"s);
    EXPECT_EQ(m_ui.restarts, 0);
}

// The rows with pages that begin with a zero byte matter because the device's reply ends in a zero
// byte as well: whether it comes with the reply, with the first page or not at all, no byte of a
// page may be taken for it. In the last row two records make 260 bytes and fit into 300, and the
// third goes over. The other rows have a limit of 4 MiB, far above the 31 records of 130 bytes.
INSTANTIATE_TEST_SUITE_P(
    Device, Download,
    ::testing::Values(
        DownloadCase{"ThirtyOnePages", Fault::None, 31, 0, 4u << 20, nullptr},
        DownloadCase{"ReplyJoinedToTheFirstPage", Fault::ReadConfJoined, 3, 0, 4u << 20, nullptr},
        DownloadCase{"ReplyJoinedToAPageBeginningWithZero", Fault::ReadConfJoined, 3, 0, 4u << 20, nullptr,
                     true},
        DownloadCase{"ReplysZeroByteComingWithTheFirstPage", Fault::ReadConfZeroLate, 3, 0, 4u << 20,
                     nullptr},
        DownloadCase{"ReplysZeroByteBeforeAPageBeginningWithZero", Fault::ReadConfZeroLate, 3, 0, 4u << 20,
                     nullptr, true},
        DownloadCase{"ReplySplitByTheNetwork", Fault::SplitTexts, 3, 0, 4u << 20, nullptr},
        DownloadCase{"AllInOneMessage", Fault::Coalesced, 5, 0, 4u << 20, nullptr},
        DownloadCase{"AllInOneMessageWithZeroBeginnings", Fault::Coalesced, 5, 0, 4u << 20, nullptr, true},
        DownloadCase{"PagesBeginningWithZero", Fault::None, 4, 0, 4u << 20, nullptr, true},
        DownloadCase{"ClosedRightAfterTheReply", Fault::None, 0, 0, 4u << 20, &kNoConfigurationText},
        DownloadCase{"ClosedAfterTheReplyWithoutItsZero", Fault::ReadConfJoined, 0, 0, 4u << 20,
                     &kNoConfigurationText},
        DownloadCase{"ClosedInTheMiddleOfAPage", Fault::CutMidPage, 3, 1, 4u << 20, &kBackupCutOffText},
        DownloadCase{"ClosedInTheMiddleOfTheFirstPage", Fault::CutMidPage, 3, 0, 4u << 20, &kBackupCutOffText,
                     true},
        DownloadCase{"ReplyWithLineEnd", Fault::ReadConfCrLf, 3, 0, 4u << 20, &kDownloadRefusedText},
        DownloadCase{"SilentAfterOnePage", Fault::SilentMidDownload, 3, 1, 4u << 20, &kDeviceTooSlowText,
                     false, kSilenceBound},
        DownloadCase{"DripsAfterOnePage", Fault::DripDownload, 3, 1, 4u << 20, &kDeviceTooSlowText, false,
                     kSilenceBound},
        DownloadCase{"LargerThanTheImage", Fault::None, 5, 0, 300, &kDownloadTooLargeText}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Exchange, DownloadStoppedByTheUserKeepsTheOldFile)
{
    // the device falls silent after one page; the user stops while the window waits for the next
    startDevice(device(Fault::SilentMidDownload, 1, DeviceSimulator::samplePages(3)));
    SessionTimeouts patient = testTimeouts();
    // The wait for the second page would last a minute, so the stop is what ends it.
    patient.reply = 60s;
    m_session.setTimeouts(patient);
    loginOk();
    bool firstPage = false;
    m_ui.onCaption = [&](int id, const std::u16string& text) { firstPage |= id == kDownloadButton && text == u"1"; };
    // Replaces the pump installed by the fixture, so it has to call the fake's pump itself to keep
    // the window served.
    m_session.setPump([&] {
        m_ui.pump(false);
        m_ui.stop = firstPage;  // asked inside the wait, not between two pages
    });
    const std::u16string path = u16((dir() / "dev.qvconf").string());
    std::ofstream(utf8(path)) << "old content";
    m_ui.downloadFile = path;
    m_exchanges.download();

    expectFailure(kTransferStoppedText, path + u" was left unchanged.");
    EXPECT_EQ(readFile(utf8(path)), "old content");
    // The first page had arrived already, but no partly written file may be left beside the old
    // one.
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"dev.qvconf"});
}

// The user answers "No" to the stop question only after the bound of the wait has passed; what the device
// sent meanwhile decides, not the clock.
struct LateNoCase {
    const char* name;
    bool upload;
    /// The bound of the last wait. A download's pages each wait under it too, so there it is wide.
    std::chrono::milliseconds bound;
};

class StopQuestionAnsweredLate : public Exchange, public ::testing::WithParamInterface<LateNoCase> {};

// Holds the window's pump until the bound has passed and the device's last word has arrived, then
// lets the exchange go on. The transfer must end normally, because the answer is there although
// the time is over.
TEST_P(StopQuestionAnsweredLate, CountsWhatHasArrived)
{
    const LateNoCase& c = GetParam();
    const auto pages = DeviceSimulator::samplePages(2);
    startDevice(device(Fault::None, 2, pages));
    SessionTimeouts timeouts = testTimeouts();
    (c.upload ? timeouts.endAck : timeouts.reply) = c.bound;
    // The login runs under the usual bounds; the short one is set afterwards and covers the
    // transfer alone.
    loginOk();
    m_session.setTimeouts(timeouts);
    // The question stands from the first pump of the last wait until the device's last word is on its way
    // (the end acknowledgement, or the close after the pages) and the bound of that wait has passed.
    bool lastWait = false;
    bool asked = false;
    if (c.upload) {
        // The last wait of an upload begins when all bytes are through and just the end
        // acknowledgement is open.
        m_ui.onProgress = [&](size_t done, size_t total) { lastWait = done == total; };
    } else {
        m_ui.onCaption = [&](int id, const std::u16string& text) {
            // Once set it stays set, because further captions follow and must not clear it.
            lastWait |= id == kDownloadButton && text == u"2";
        };
    }
    m_ui.onPump = [&](bool repaint) {
        // Acts once, in the first repainting pump of the last wait. Pumps without a repaint and
        // those of earlier waits pass through.
        if (!repaint || !lastWait || asked) {
            return;
        }
        asked = true;
        // Counted from now, and the wait began earlier, so when this moment is reached its bound
        // has certainly passed.
        const auto boundPassed = std::chrono::steady_clock::now() + c.bound;
        // For the upload the newest session must have sent its end acknowledgement; for the
        // download the session must have ended, since the close after the pages is the last word
        // there.
        const bool deviceDone =
            c.upload ? m_sim->waitForLatest([](const SessionRecord& r) { return r.endAcknowledged; }, 20s)
                     : m_sim->waitForSessions(1, 20s);
        // Leaves just this callback when it fails; the command itself runs on and the checks below
        // report the rest.
        ASSERT_TRUE(deviceDone);
        // the bound of this wait began before this pump
        std::this_thread::sleep_until(boundPassed);
    };
    const std::u16string path =
        c.upload ? writeInput("fw.spic32", 300) : u16((dir() / "dev.qvconf").string());
    (c.upload ? m_ui.uploadFile : m_ui.downloadFile) = path;
    c.upload ? m_exchanges.upload() : m_exchanges.download();

    EXPECT_TRUE(asked);
    EXPECT_EQ(m_ui.boxes, (std::vector{std::make_pair(BoxKind::Notion, endText(path))}));
    EXPECT_EQ(m_ui.restarts, 0);
    if (!c.upload) {
        EXPECT_EQ(readFile(utf8(path)), pages[0] + "\r\n" + pages[1] + "\r\n");
    }
}

// The short bound suits the upload, where it applies to the last wait alone. For the download it
// also covers each page, so a loaded machine needs the wider one.
INSTANTIATE_TEST_SUITE_P(Waits, StopQuestionAnsweredLate,
                         ::testing::Values(LateNoCase{"EndAcknowledgementWaiting", true, 300ms},
                                           LateNoCase{"DownloadClosedByTheDevice", false, kSilenceBound}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(Exchange, DownloadIntoAFolderThatTakesNoNewFileIsRefusedBeforeTheRequest)
{
    // A folder this user may not write into, holding a backup the user may write: the backup could only be
    // overwritten in place, and a broken download would destroy it.
    const std::filesystem::path folder = dir() / "locked%s";
    std::filesystem::create_directory(folder);
    const std::filesystem::path target = folder / "dev.qvconf";
    std::ofstream(target) << "old content";
    // Read and write for everybody but no execute, so the backup itself would accept being
    // overwritten.
    std::filesystem::permissions(target, std::filesystem::perms::all & ~std::filesystem::perms::owner_exec &
                                             ~std::filesystem::perms::group_exec &
                                             ~std::filesystem::perms::others_exec);
    // Reading and entering are allowed, writing is not: no new file can be created beside the
    // backup.
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                    std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                    std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // The other user needs the execute right on the test's folder to reach the locked one inside
    // it.
    std::filesystem::permissions(dir(),
                                 std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
    const std::u16string path = u16(target.string());
    const std::u16string expected = u"Error: No file can be saved in the folder " +
                             u16(folder.string()) + u"!\nPlease choose another folder.\n" +
                             path + u" was left unchanged.\n";

    // Runs as a user without privileges, because root may write regardless of the permission bits
    // and would not meet the refusal. The result comes back as a number, 0 when all was as
    // expected.
    const int result = platform_tests::RunUnprivileged([&] {
        // as far as the window knows, a device is connected; nothing may be sent to it
        m_session.connected = 1;
        m_ui.downloadFile = path;
        m_exchanges.download();
        const bool told = m_ui.boxes.size() == 1 && m_ui.boxes[0].first == BoxKind::Error &&
                          startsWith(m_ui.boxes[0].second, expected);
        if (!told) {
            std::fprintf(stderr, "box: %s\n",
                         m_ui.boxes.empty() ? "none" : utf8(m_ui.boxes.back().second).c_str());
        }
        return told && m_session.connected == 0 ? 0 : 1;
    });
    // Gives the owner the write right back, without which the folder's content could not be
    // deleted at clean-up.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFile(target), "old content");
    // Just the backup is in the folder, so the test for writing left nothing behind.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST_F(Exchange, DownloadThatCannotBeWrittenKeepsTheOldFile)
{
    // Three records make 390 bytes, which is more than the 200 allowed below, so the write has to
    // fail part of the way through.
    startDevice(device(Fault::None, 2, DeviceSimulator::samplePages(3)));
    loginOk();
    const std::u16string path = u16((dir() / "dev.qvconf").string());
    std::ofstream(utf8(path)) << "old content";
    m_ui.downloadFile = path;
    // a full disk, as the process sees it: no file may grow beyond 200 bytes
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Going over the limit raises this signal, which ends the process by default. While it is
    // ignored, the write returns an error instead, as it would on a full disk.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Lowers the soft limit alone; the hard limit stays, so the old value can be set again
    // afterwards.
    small.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    m_exchanges.download();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    expectFailure(kFileWriteFailedText, path + u" was left unchanged.");
    // The download writes elsewhere first, so the failed write did not touch the old backup.
    EXPECT_EQ(readFile(utf8(path)), "old content");
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"dev.qvconf"});
}

// Covers three downloads without a usable target: not connected, dialog cancelled, and a folder
// that does not exist.
TEST_F(Exchange, DownloadWithoutAFileStillCloses)
{
    startDevice(device(Fault::None, 2, DeviceSimulator::samplePages(2)));
    m_exchanges.download();
    EXPECT_EQ(m_ui.boxes.back(), box(BoxKind::Error, kNotConnectedText));

    loginOk();
    m_ui.downloadFile.reset();
    m_exchanges.download();
    // Unlike a cancelled upload, a cancelled download closes the connection. It does so with the
    // normal end text, whose path is empty.
    EXPECT_EQ(m_session.connected, 0);
    EXPECT_EQ(m_ui.boxes.back(), std::make_pair(BoxKind::Notion, endText(std::u16string())));

    loginOk();
    // The folder "no" is missing, so the file cannot be created; this one ends as a failure and
    // names the path.
    m_ui.downloadFile = u16((dir() / "no" / "dir.qvconf").string());
    m_diag.str("");
    m_ui.boxes.clear();
    m_exchanges.download();
    EXPECT_NE(m_diag.str().find("USERMODE:ReadConf - CreateFile return value -1\r\n"
                                "USERMODE:ReadConf - CreateFile failed, return value -1\r\n"),
              std::string::npos);
    expectFailure(kFileWriteFailedText, m_ui.downloadFile.value() + u" was left unchanged.");
}

// Takes a backup through both directions: the line ends added after each page by the download must
// be removed again by the upload, so that the device gets back exactly the pages it gave.
TEST_F(Exchange, DownloadedConfigurationUploadsPageByPage)
{
    const auto pages = DeviceSimulator::samplePages(3);
    startDevice(device(Fault::None, 2, pages));
    loginOk();
    const std::u16string path = u16((dir() / "backup.qvconf").string());
    m_ui.downloadFile = path;
    m_exchanges.download();

    // The download closed its connection, so the upload needs a login of its own.
    loginOk();
    m_ui.uploadFile = path;
    m_exchanges.upload();
    // The second connection belongs to the upload, and the first to the download.
    const SessionRecord device = deviceSession(2);
    ASSERT_EQ(device.modeRequests, std::vector<std::string>{"USERMODE:WriteConf"});
    ASSERT_EQ(device.pages.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(device.pages[i].data, pages[i]) << i;
    }
    EXPECT_TRUE(device.endBlock);
}

}  // namespace

// ---- the outcome of a command ----

namespace {

// Selects which command a case runs; an upload or a download logs in first.
enum class Command { Login, Upload, Download };

// Defaults describe a command that goes well, so a row names just what differs from that.
struct OutcomeCase {
    const char* name;
    Command command;
    Fault fault = Fault::None;
    int faultAfterPages = 2;
    const char* password = "demo";
    /// The login goes to a port where nobody listens.
    bool nobodyListens = false;
    /// The user asks to stop once the first 512 bytes of an upload are through.
    bool stopAfterFirstCaption = false;
    ExchangeResult result = ExchangeResult::Done;
    /// Any of these; a cut connection shows as closed or as reset, as the network has it.
    std::vector<LinkFailure> causes = {LinkFailure::None};
    // Bytes the outcome must report as transferred; a login reports 0.
    size_t bytes = 0;
    /// The box the outcome names: a table text, or (kNoText) the transfer's end box.
    TextNumber boxText = kNoText;
};

// GoogleTest finds this overload by the type's namespace and prints the name in its messages
// instead of the struct's raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExchangeOutcomes : public Exchange, public ::testing::WithParamInterface<OutcomeCase> {};

}  // namespace

// Checks the value a command returns, and that it agrees with what the window showed.
TEST_P(ExchangeOutcomes, TellResultCauseAndBytes)
{
    const OutcomeCase& c = GetParam();
    startDevice(device(c.fault, c.faultAfterPages, DeviceSimulator::samplePages(3), "demo"));
    ExchangeOutcome outcome;
    std::u16string path;
    if (c.command == Command::Login) {
        typeLogin(c.password);
        if (c.nobodyListens) {
            // The probe lives to the end of this block: it finds a free port, and the login that
            // follows meets a closed one.
            DeviceSimulator probe(device());
            probe.listen();
            m_ui.fields[kPortField] = num(probe.port());
        }  // closed again: nobody listens there now
        outcome = m_exchanges.connectCommand();
    } else {
        loginOk();
        if (c.command == Command::Upload) {
            // A stopped upload needs more than 512 bytes, or there would be nothing left to stop
            // after the first caption.
            path = writeInput("fw.spic32", c.stopAfterFirstCaption ? 1000 : 300);
            m_ui.uploadFile = path;
            if (c.stopAfterFirstCaption) {
                m_ui.onCaption = [&](int id, const std::u16string& text) {
                    // Keeps the stop once it is requested; later captions, such as the one that
                    // restores the button's text, must not withdraw it.
                    m_ui.stop = m_ui.stop || (id == kUploadButton && text == u"1");
                };
            }
            outcome = m_exchanges.upload();
        } else {
            path = u16((dir() / "dev.qvconf").string());
            m_ui.downloadFile = path;
            outcome = m_exchanges.download();
        }
    }

    EXPECT_EQ(outcome.result, c.result);
    EXPECT_NE(std::find(c.causes.begin(), c.causes.end(), outcome.cause), c.causes.end())
        << static_cast<int>(outcome.cause);
    EXPECT_EQ(outcome.bytes, c.bytes);
    // Done is the single result for which done() holds; refused, failed and stopped all count as
    // not done.
    EXPECT_EQ(outcome.done(), c.result == ExchangeResult::Done);
    // the outcome names the box the user saw last, never another one
    ASSERT_FALSE(m_ui.boxes.empty());
    EXPECT_EQ(outcome.boxText, m_ui.boxes.back().second);
    EXPECT_EQ(outcome.boxKind, m_ui.boxes.back().first);
    if (c.boxText != kNoText) {
        EXPECT_EQ(outcome.boxText, text(Language::English, c.boxText));
    } else if (c.result == ExchangeResult::Done) {
        EXPECT_EQ(outcome.boxText, endText(path));
    }
}

// A download counts the line ends too, so 3 pages are 3 * 130 = 390 bytes. The stopped upload
// reports 512, the four pages sent before the caption changed. The cut upload reports 128,
// although the device received two pages before it closed, so just one of them counts as
// transferred.
INSTANTIATE_TEST_SUITE_P(
    Commands, ExchangeOutcomes,
    ::testing::Values(
        OutcomeCase{.name = "LoginWhereNobodyListens",
                    .command = Command::Login,
                    .nobodyListens = true,
                    .result = ExchangeResult::Failed,
                    .causes = {LinkFailure::Refused},
                    .boxText = kUnreachableText},
        OutcomeCase{.name = "LoginWithTheWrongPassword",
                    .command = Command::Login,
                    .password = "nope",
                    .result = ExchangeResult::Refused,
                    .boxText = kLoginRejectedText},
        OutcomeCase{.name = "LoginAccepted", .command = Command::Login, .boxText = kLoginDoneText},
        OutcomeCase{.name = "UploadDone", .command = Command::Upload, .bytes = 300},
        OutcomeCase{.name = "DownloadDone", .command = Command::Download, .bytes = 3 * 130},
        OutcomeCase{.name = "UploadStoppedByTheUser",
                    .command = Command::Upload,
                    .stopAfterFirstCaption = true,
                    .result = ExchangeResult::Stopped,
                    // taken between two pages, while the link itself is fine: the stop is what ended it
                    .causes = {LinkFailure::Stopped},
                    .bytes = 512},
        OutcomeCase{.name = "UploadWhoseConnectionIsCut",
                    .command = Command::Upload,
                    .fault = Fault::CloseMidUpload,
                    .result = ExchangeResult::Failed,
                    .causes = {LinkFailure::ClosedByDevice, LinkFailure::Broken},
                    .bytes = 128,
                    .boxText = kWrongFileText},
        OutcomeCase{.name = "DownloadRefusedByTheDevice",
                    .command = Command::Download,
                    .fault = Fault::ReadConfCrLf,
                    .result = ExchangeResult::Refused,
                    // the line end is all that comes: nothing follows within the short bound
                    .causes = {LinkFailure::TimedOut}}),
    [](const ::testing::TestParamInfo<OutcomeCase>& param) { return std::string(param.param.name); });
