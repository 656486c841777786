// Upload of a 1 MiB firmware image (8,192 pages) to the simulated device on loopback: the real exchange code
// with its (offscreen) window against a minimal stop-and-wait client of the same protocol, in the same run.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <streambuf>
#include <vector>

#include "larkspan/qt/larkspan_window.h"
#include "larkspan/engine/wire_frames.h"
#include "platform/network/tcp_client.h"
#include "sim/network/larkspan_device_sim.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A multiple of 128, so every page of an upload is full: 1,048,576 / 128 = 8,192 pages, the count
// main expects in each session.
constexpr size_t kImageBytes = 1024 * 1024;
// Odd, so that median() has a true middle value to return.
constexpr int kRounds = 7;

// Swallows whatever is written to it. Both overrides report success, by the character itself or
// the full count n, because a stream sets its badbit when the buffer takes less than it was
// handed.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Answers the window's dialogs at once, so that a run needs nobody at the screen. The text of an
// error box goes to standard error instead.
class AutoServices : public larkspan::WindowServices {
public:
    void messageBox(QWidget*, larkspan::BoxKind kind, const QString& text) override
    {
        if (kind == larkspan::BoxKind::Error) {
            std::cerr << "error box: " << text.toStdString() << '\n';
        }
    }
    bool confirm(QWidget*, const QString&) override { return true; }
    bool askYesNo(QWidget*, const QString&) override { return false; }
    void beep() override {}
    std::optional<QString> openFile(QWidget*, const QString&) override { return path; }
    std::optional<QString> saveFile(QWidget*, const QString&) override { return std::nullopt; }
    bool showAbout(QWidget*) override { return true; }
    bool startProgram(const QString&, const QString&) override { return true; }
    void quit(int) override {}
    // What openFile answers; main sets it to the image's path before it builds the window.
    QString path;
};

/// The plainest client of the protocol: blocking reads, no window, no diagnostics.
bool referenceUpload(uint16_t port, const std::string& image)
{
    platform::TcpClient client;
    if (client.Connect("127.0.0.1", port, 5s) != platform::TcpSetupResult::Ok) {
        return false;
    }
    char rx[4096];
    // Any data counts as a reply, whatever it says; any other result makes the caller give up the
    // upload.
    const auto receive = [&] {
        return client.Receive(rx, sizeof rx, 10s).kind == platform::TcpReceiveResult::Kind::Data;
    };
    // The device speaks first, so its greeting is read before the login goes out. The login is the
    // one main types into the window's fields.
    const std::string credentials = "qv410/demo";
    if (!receive() || !client.SendAll(credentials.data(), credentials.size(), 10s) || !receive()) {
        return false;
    }
    if (!client.SendAll(larkspan::kNetLoad.data(), larkspan::kNetLoad.size(), 10s) || !receive()) {
        return false;
    }
    char page[32 + 128];
    uint32_t number = 0;
    // One page is under way at a time: the next goes out only after a reply. A full page is sent
    // as 160 bytes; an image of 300 bytes would make pages of 128, 128 and 44, the last sent as 76
    // bytes. Page numbers start at 0.
    for (size_t offset = 0; offset < image.size(); offset += 128, ++number) {
        const size_t length = std::min<size_t>(128, image.size() - offset);
        const larkspan::PageHeader header = larkspan::buildPageHeader(static_cast<int>(length + 32), number);
        std::memcpy(page, header.data(), header.size());
        std::memcpy(page + 32, image.data() + offset, length);
        if (!client.SendAll(page, length + 32, 10s) || !receive()) {
            return false;
        }
    }
    const larkspan::EndBlock end = larkspan::buildEndBlock();
    if (!client.SendAll(end.data(), end.size(), 10s) || !receive()) {
        return false;
    }
    // Each receive writes from the start of rx, so it now holds the reply to the end block, the
    // one reply whose contents decide the result.
    return std::string_view(rx, 9) == larkspan::kBlockEnd;
}

// Sorts its own copy, so the caller's rounds keep their order. The list must not be empty; seven
// values give the one at index 3, an even count the upper of the two in the middle.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[])
{
    // Qt picks its platform plugin while QApplication is built, so this has to come first. A value
    // already set is kept, which lets the bench run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return 1;
    }
    std::string image(kImageBytes, '\0');
    // A fixed seed gives the same image in every run, so that results can be compared.
    std::mt19937 random(12345);
    for (char& byte : image) {
        byte = static_cast<char>(random() & 0xFF);
    }
    const QString imagePath = dir.filePath(QStringLiteral("firmware.spic32"));
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the window opens it.
    std::ofstream(imagePath.toStdString(), std::ios::binary) << image;

    larkspan_sim::SimOptions options;
    larkspan_sim::DeviceSimulator device(options);
    if (!device.start()) {
        std::cerr << "simulator did not start\n";
        return 1;
    }

    // The stream, settings, session and services are declared before the window that is given
    // them, so they are destroyed after it.
    NullBuffer nullBuffer;
    std::ostream nullStream(&nullBuffer);
    larkspan::LarkspanSettings settings;
    settings.settingsPath = std::filesystem::path(dir.path().toStdString()) / "Larkspan.ini";
    larkspan::DeviceSession session;
    AutoServices services;
    services.path = imagePath;
    larkspan::LarkspanWindow window(settings, session, services, nullStream);
    window.show();
    qobject_cast<QLineEdit*>(window.control(larkspan::kHostField))->setText(QStringLiteral("127.0.0.1"));
    qobject_cast<QLineEdit*>(window.control(larkspan::kPortField))->setText(QString::number(device.port()));
    qobject_cast<QLineEdit*>(window.control(larkspan::kLoginField))->setText(QStringLiteral("qv410"));
    qobject_cast<QLineEdit*>(window.control(larkspan::kPasswordField))->setText(QStringLiteral("demo"));

    std::vector<double> larkspanSeconds;
    std::vector<double> referenceSeconds;
    size_t sessions = 0;
    // The id must name a push button. click() runs directly connected slots before it returns, and
    // the checks and timings below count on that.
    const auto click = [&window](int buttonId) {
        qobject_cast<QPushButton*>(window.control(buttonId))->click();
    };
    for (int round = 0; round < kRounds; ++round) {
        click(larkspan::kConnectButton);
        if (session.connected != 1) {
            std::cerr << "login failed\n";
            return 1;
        }
        // The login is done by now, so this time covers the upload click alone.
        const auto start = Clock::now();
        click(larkspan::kUploadButton);
        larkspanSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        // The counter rises for both uploads of a round, reaching 14 after seven rounds. Waiting
        // here keeps the end of one session out of the next one's time.
        device.waitForSessions(++sessions, 30s);

        const auto referenceStart = Clock::now();
        if (!referenceUpload(device.port(), image)) {
            std::cerr << "reference upload failed\n";
            return 1;
        }
        referenceSeconds.push_back(std::chrono::duration<double>(Clock::now() - referenceStart).count());
        device.waitForSessions(++sessions, 30s);
    }
    // A fast upload counts only if it was complete: one session with a missing end block, a wrong
    // page count or an error fails the whole bench.
    for (const auto& record : device.sessions()) {
        if (!record.endBlock || record.pages.size() != kImageBytes / 128 || !record.errors.empty()) {
            std::cerr << "the device did not receive the whole image\n";
            return 1;
        }
    }
    device.stop();

    // the best round of each shows the cost of the code; the medians show how noisy the machine was
    const double ours = *std::min_element(larkspanSeconds.begin(), larkspanSeconds.end());
    const double reference = *std::min_element(referenceSeconds.begin(), referenceSeconds.end());
    // Below 1 the window was the faster one; 110 ms against 100 ms gives 1.1 and meets the target,
    // 130 ms gives 1.3 and misses it.
    const double ratio = ours / reference;
    std::cout << "upload of 1 MiB (8192 pages) to the simulated device on loopback, " << kRounds
              << " alternating rounds\n"
              << "  Larkspan (window, diagnostics): best " << ours * 1000 << " ms, median "
              << median(larkspanSeconds) * 1000 << " ms\n"
              << "  stop-and-wait reference:        best " << reference * 1000 << " ms, median "
              << median(referenceSeconds) * 1000 << " ms\n"
              << "  ratio (best to best): " << ratio << " (target: at most 1.2)\n";
    // Exit code 2 means that the target was missed; 1 is kept for a run that failed.
    return ratio <= 1.2 ? 0 : 2;
}
