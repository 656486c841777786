// corlette-cli end to end: the real program, started as a process, against simulated devices on
// pseudo-terminals hosted by the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/bootloader/bootloader_device.h"
#include "tests/report_schema/schema_validator.h"
#include "tests/platform/serial/port_holder_process.h"
#include "tests/corlette/common/test_files.h"

namespace {

using namespace std::chrono_literals;
using corlette::test::Bytes;
using sim::bootloader::BootloaderDevice;
using sim::bootloader::DeviceKind;
using sim::bootloader::DeviceSettings;

// Starts the real program for each check and judges it from outside: exit code, both output
// streams, the JSON report, the files it leaves, and what the simulated device received and holds
// in flash. A test adds devices and writes input files in the fixture's temporary folder, then
// calls Cli for a whole run, or Start and Finish when it has to act while the program works. Exit
// code 2 stands for input refused early, 1 for a failed job, 130 for an interrupt. Devices are
// switched off and on between runs that reuse them.
constexpr int kProcessBound = 120'000;  // ms; every run below ends long before

// Plain default settings, so the texts the tests expect from a PIC32 device, such as its hardware
// name, are those the simulator itself starts with.
DeviceSettings Pic32()
{
    return {};
}

// The other kind of device, which needs both its kind and its line speed of 57600 set.
DeviceSettings Zez()
{
    DeviceSettings settings;
    settings.kind = DeviceKind::Zez;
    settings.baudRate = 57600;
    return settings;
}

/// An image of `size` bytes whose header names the simulated PIC32 device (or another one).
Bytes Image(size_t size, bool compatible = true, uint8_t salt = 0)
{
    Bytes image(size);
    // i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern as it goes on, so data
    // written at a wrong place is noticed. Byte 100 is 700 & 0xFF = 188, while byte 356 is 2493 &
    // 0xFF = 189. A different salt changes the bytes behind the header and leaves the header
    // alone.
    for (size_t i = 0; i < size; ++i) {
        image[i] = static_cast<uint8_t>((i * 7 + i / 251 + salt) & 0xFF);
    }
    // Both headers are 40 characters long with the names starting at the same places, 7 and 24, so
    // the two kinds of image differ in the names and not in the layout.
    const std::string header =
        compatible ? "SPIC32 Quorvane GmbH    ALDERON6-R2     " : "SPIC32 Someone Else     OTHERBOARD      ";
    // The shorter of the two lengths is copied, which keeps an image smaller than its header from
    // being written past its end.
    std::copy(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(std::min(header.size(), size)),
              image.begin());
    return image;
}

// Searches raw bytes, so zero bytes in what the device received do not end the search early.
bool Contains(const Bytes& haystack, const std::string& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// An exit code of -1 means that the program ended by a crash or a signal, or that nothing was
// filled in.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The devices run inside the test process while the program under test is a child, so a test can
// look at a device's memory and counters during a run and after it.
class CorletteCliTest : public ::testing::Test {
protected:
    // With `on` false the pseudo-terminal exists and can be opened, but nobody answers on it. The
    // reference stays valid when more devices are added, since the vector holds pointers and
    // growing it does not move the devices.
    BootloaderDevice& AddDevice(const DeviceSettings& settings, bool on = true)
    {
        devices.push_back(std::make_unique<BootloaderDevice>(settings));
        if (on) {
            devices.back()->PowerOn();
        }
        return *devices.back();
    }

    static QString Port(const BootloaderDevice& device) { return QString::fromStdString(device.PortPath()); }

    QString WriteFile(const QString& name, const Bytes& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(corlette::test::WriteBytes(path, bytes));
        return path;
    }

    static Bytes ReadFile(const QString& path) { return corlette::test::ReadBytes(path); }

    // Takes a copy inside the device's callback, so a comparison works on a fixed state and not on
    // memory the simulator may be changing.
    static Bytes Flash(BootloaderDevice& device)
    {
        Bytes flash;
        device.WithFlash([&flash](Bytes& f) { flash = f; });
        return flash;
    }

    // Checks the report against its schema before a test reads single values from it. Text that is
    // no JSON does not throw here: the parser is told to return a discarded value, and the Qt
    // object returned is empty.
    QJsonObject Report(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray text = file.readAll();
        const nlohmann::json report = nlohmann::json::parse(text.toStdString(), nullptr, false);
        EXPECT_EQ(report_schema::FaultText(report_schema::ValidateReport(report)), "") << path.toStdString();
        return QJsonDocument::fromJson(text).object();
    }

    // Returns once the program runs, leaving the test free to send data or signals. It returns
    // void because ASSERT_TRUE needs that.
    void Start(QProcess& process, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        // LC_ALL and LC_MESSAGES outrank LANG, so a tester's own settings would change the
        // language of the texts compared below.
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LC_MESSAGES"));
        // Applied last, so a test's own variables win over those set above.
        for (const auto& [name, value] : extraEnvironment) {
            environment.insert(name, value);
        }
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CORLETTE_CLI_PATH), arguments);
        ASSERT_TRUE(process.waitForStarted(10'000));
    }

    // Waits for the end and collects both streams. A program that exceeds the bound is killed and
    // reported as a failure, and its output so far is still returned for the message.
    static CliRun Finish(QProcess& process)
    {
        CliRun run;
        if (!process.waitForFinished(kProcessBound)) {
            process.kill();
            process.waitForFinished(10'000);
            ADD_FAILURE() << "corlette-cli did not end";
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    // One complete run. It neither writes to the program's standard input nor closes it, which the
    // case "standard input nobody writes" depends on.
    CliRun Cli(const QStringList& arguments)
    {
        QProcess process;
        Start(process, arguments);
        return Finish(process);
    }

    // The folder comes first so that it is removed last, after the devices.
    QTemporaryDir dir;
    std::vector<std::unique_ptr<BootloaderDevice>> devices;
    // Read by Start, so it has to be filled before the run it is meant for.
    std::map<QString, QString> extraEnvironment;
};

std::string Describe(const CliRun& run)
{
    return "exit " + std::to_string(run.exitCode) + "\nstdout:\n" + run.out.toStdString() + "\nstderr:\n" +
           run.err.toStdString();
}

TEST_F(CorletteCliTest, UsageAndInputErrorsEndWithTwoBeforeAnythingIsSent)
{
    // This device is switched on and would answer; it is there to show at the end that no case
    // sent it anything.
    BootloaderDevice& device = AddDevice(Pic32());
    const QString port = Port(device);
    const QString image = WriteFile(QStringLiteral("ok.spic32"), Image(2048));
    const QString empty = WriteFile(QStringLiteral("empty.spic32"), {});
    // 700 bytes are one block of 512 and 188 more, so the length alone is a reason to refuse the
    // file.
    const QString odd = WriteFile(QStringLiteral("odd.spic32"), Image(700));
    const QString missing = dir.filePath(QStringLiteral("missing.spic32"));
    // Whole blocks, one past the 64 MiB a load reads: refused by its length before the device is woken.
    const QString huge = dir.filePath(QStringLiteral("huge.spic32"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64{64} * 1024 * 1024 + 512));  // sparse: takes no room on the disk
    }
    // A FIFO nobody writes to must not hold the program.
    const QString fifo = dir.filePath(QStringLiteral("fifo.spic32"));
    // Serves as input and as output below: as input it may be waited for up to --wait, as readout
    // target or report it is refused.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    struct Case {
        const char* what;
        QStringList arguments;
        const char* message;
    };
    // Some rows are refused from the arguments alone, others after a look at the file or the port.
    // The expected words are short pieces of the message, just enough to tell one refusal from
    // another.
    const std::vector<Case> cases = {
        {"no command", {}, ""},
        {"unknown option", {"load", image, "--port", port, "--speed", "9"}, "speed"},
        {"missing file", {"load", missing, "--port", port}, "cannot be opened"},
        {"file of 0 bytes", {"load", empty, "--port", port}, "empty"},
        {"not whole blocks", {"load", odd, "--port", port}, "700 bytes"},
        {"unknown port", {"load", image, "--port", "/dev/no-such-port"}, "unknown port"},
        {"unknown port lists those present", {"info", "--port", "/dev/no-such-port"}, "ports present: "},
        {"port name that is not there", {"verify", image, "--port", "ttyNo9"}, "unknown port: ttyNo9"},
        {"file over 64 MiB", {"load", huge, "--port", port}, "has no valid length"},
        {"file over 64 MiB to compare", {"verify", huge, "--port", port}, "has no valid length"},
        {"unknown row", {"load", image, "--port", port, "--device", "7"}, "unknown device"},
        {"readout of a ZEZ row", {"readout", image, "--port", port, "--device", "QV380 mux"}, "only"},
        {"count without watch", {"load", image, "--port", port, "--count", "2"}, "--watch"},
        {"two ports for info", {"info", "--port", port, "--port", port}, "one port"},
        // A pipe is read as the file, but a wait for its writer is bounded by --wait.
        {"firmware from a FIFO nobody writes", {"load", fifo, "--port", port, "--wait", "1"},
         "Nothing came from the input for 1 s"},
        {"firmware from a device", {"load", "/dev/zero", "--port", port}, "not a regular file"},
        {"comparison with a FIFO nobody writes", {"verify", fifo, "--port", port, "--wait", "1"},
         "Nothing came from the input for 1 s"},
        {"standard input nobody writes", {"load", "-", "--port", port, "--wait", "1"},
         "Nothing came from the input for 1 s"},
        {"log without a station", {"load", image, "--port", port, "--log", dir.filePath("log")}, "--watch"},
        {"dry run of a station", {"load", image, "--port", port, "--dry-run", "--watch"}, "--watch"},
        {"readout into a FIFO", {"readout", fifo, "--port", port}, "not a regular file"},
        {"readout into a device", {"readout", "/dev/null", "--port", port}, "not a regular file"},
        {"report into a folder", {"load", image, "--port", port, "--report", dir.path()}, "cannot be a folder"},
        {"report into a FIFO", {"load", image, "--port", port, "--report", fifo}, "not a regular file"},
    };
    // Each case must end with 2, the code for input errors, and not with 1, which is for jobs that
    // failed. The message belongs on the error stream; standard output stays empty so that scripts
    // reading it get nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << Describe(run);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << Describe(run);
        EXPECT_TRUE(run.out.isEmpty()) << Describe(run);
    }
    // Checked once after all cases, because a single byte from any of them would stay in what the
    // device received.
    EXPECT_TRUE(device.Received().empty());
}

TEST_F(CorletteCliTest, InfoPrintsThePanelsAsLabelValueLines)
{
    // `device` is the value for --device: the row's number in the first case, its name in a
    // different letter case in the second.
    struct Case {
        const char* device;
        DeviceSettings settings;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"0",
         Pic32(),
         {"device: Alderon 6", "Producer: Quorvane GmbH", "Hardware: ALDERON6-R2",
          "Firmware in Flash:", "Version: 3.10", "Previous update of firmware was successful."}},
        {"qv380 MUX",
         Zez(),
         {"device: QV380 MUX", "Software: QV380MUX", "Version: V 2.13", "Datum: 03.11.25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        BootloaderDevice& device = AddDevice(c.settings);
        const CliRun run = Cli({"info", "--port", Port(device), "--device", c.device, "--wait", "20"});
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        // The list is searched for whole lines, so an expected line with text before or after it
        // does not count as found.
        const QStringList lines = run.out.split(u'\n');
        for (const QString& line : c.expected) {
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << Describe(run);
        }
        // Carriage returns, tabs and escape characters in the device's own replies must not
        // survive into lines meant for other programs.
        for (const QString& line : lines) {
            EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\t') || line.contains(u'\033'))
                << Describe(run);
        }
    }
}

// What a device sends is printed with its control characters visible: a menu reply cannot clear the screen
// or retitle the terminal.
TEST_F(CorletteCliTest, DeviceTextsReachTheTerminalWithTheirControlsVisible)
{
    // ESC [2J is the terminal sequence that clears the screen; ESC ]0; with text and BEL sets the
    // window title. Each sits in a text that the device reports about its software.
    DeviceSettings pic32 = Pic32();
    pic32.flashSoftware = "ALD\x1b[2J";
    DeviceSettings zez = Zez();
    zez.zezSoftware = "QV\x1b]0;X\x07";
    struct Case {
        const char* device;
        DeviceSettings settings;
        const char* expected;
    };
    // The double backslashes stand for one: the output must hold the four visible characters \x1b
    // in place of the escape byte.
    const std::vector<Case> cases = {
        {"0", pic32, "ALD\\x1b[2J"},
        {"1", zez, "Software: QV\\x1b]0;X\\x07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        BootloaderDevice& device = AddDevice(c.settings);
        const CliRun run = Cli({"info", "--port", Port(device), "--device", c.device, "--wait", "20"});
        EXPECT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.expected))) << Describe(run);
        // Both streams are checked, because device text could reach the terminal through either.
        EXPECT_FALSE(run.out.contains(u'\033') || run.out.contains(u'\a')) << Describe(run);
        EXPECT_FALSE(run.err.contains(u'\033') || run.err.contains(u'\a')) << Describe(run);
    }
}

// A simulated device behind a USB adapter: a sysfs tree and a by-id folder, built here, give its
// pseudo-terminal the adapter's identity; the port is then listed with it and found by it.
TEST_F(CorletteCliTest, PortsNameTheAdapterAndAPortIsFoundByItsSerialNumberOrByIdLink)
{
    BootloaderDevice& device = AddDevice(Pic32());
    const QString pty = Port(device);
    // Cutting five characters removes "/dev/": "/dev/pts/4" becomes "pts/4", the name in the
    // program's list. The sysfs entry uses just the last part, "4".
    const QString name = pty.mid(5);  // pts/N
    const QString ptyNumber = pty.section(u'/', -1);
    const QDir root(dir.path());
    // Copies the shape of a real sysfs tree: the USB device 1-4 holds the identity files, its
    // interface 1-4:1.0 holds the tty.
    const QString usb = QStringLiteral("sys/devices/usb1/1-4");
    const QString tty = usb + QStringLiteral("/1-4:1.0/tty/") + ptyNumber;
    ASSERT_TRUE(root.mkpath(tty));
    ASSERT_TRUE(root.mkpath(QStringLiteral("sys/class/tty")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("by-id")));
    // The values end in a line feed, as sysfs writes them, and the expectations below have none,
    // so the program has to strip it.
    for (const auto& [file, value] :
         std::vector<std::pair<QString, QByteArray>>{{"idVendor", "0403\n"},
                                                     {"idProduct", "6015\n"},
                                                     {"manufacturer", "Quorvane\n"},
                                                     {"product", "Station Adapter\n"},
                                                     {"serial", "QV7SIM01\n"}}) {
        QFile attribute(root.filePath(usb + u'/' + file));
        ASSERT_TRUE(attribute.open(QIODevice::WriteOnly));
        attribute.write(value);
    }
    // The link target is relative to the folder that holds the link: from .../1-4:1.0/tty/N,
    // "../.." is the interface 1-4:1.0, and the identity files are one level above that.
    ASSERT_TRUE(QFile::link(QStringLiteral("../.."), root.filePath(tty + QStringLiteral("/device"))));
    ASSERT_TRUE(QFile::link(root.filePath(tty), root.filePath(QStringLiteral("sys/class/tty/") + ptyNumber)));
    const QString byIdName = QStringLiteral("usb-Quorvane_Station_Adapter_QV7SIM01-if00-port0");
    const QString byId = root.filePath(QStringLiteral("by-id/") + byIdName);
    ASSERT_TRUE(QFile::link(pty, byId));
    // Points the program at the pseudo-terminal and at the two folders built here in place of the
    // machine's own, so the result does not depend on adapters that happen to be plugged in.
    extraEnvironment = {{QStringLiteral("QV_EXTRA_SERIAL_PORTS"), pty},
                        {QStringLiteral("QV_SYSFS_ROOT"), root.filePath(QStringLiteral("sys"))},
                        {QStringLiteral("QV_SERIAL_BY_ID_FOLDER"), root.filePath(QStringLiteral("by-id"))}};

    const CliRun listing = Cli({"ports"});
    EXPECT_EQ(listing.exitCode, 0) << Describe(listing);
    EXPECT_TRUE(listing.out.split(u'\n').contains(
        name + QStringLiteral("  USB 0403:6015  Quorvane Station Adapter  usb-serial:QV7SIM01  ") + byId))
        << Describe(listing);
    const CliRun json = Cli({"ports", "--json"});
    EXPECT_EQ(json.exitCode, 0) << Describe(json);
    const QJsonObject document = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(document.value("schema").toInt(), 1);
    QJsonObject listed;
    // The machine running the test may have more ports, so the entry is picked by its path and not
    // by its position.
    for (const QJsonValue port : document.value("ports").toArray()) {
        if (port.toObject().value("path").toString() == pty) {
            listed = port.toObject();
        }
    }
    EXPECT_EQ(listed.value("name").toString(), name) << json.out.toStdString();
    EXPECT_EQ(listed.value("by_id").toString(), byId);
    EXPECT_TRUE(listed.value("friendly_name").isNull());
    const QJsonObject identity = listed.value("usb").toObject();
    EXPECT_EQ(identity.value("vendor_id").toString(), "0403");
    EXPECT_EQ(identity.value("product_id").toString(), "6015");
    EXPECT_EQ(identity.value("serial_number").toString(), "QV7SIM01");

    struct Case {
        const char* what;
        QString port;
        int exitCode;
        QString expected;  ///< on standard output for 0, on standard error otherwise
    };
    const std::vector<Case> cases = {
        {"serial number in another letter case", QStringLiteral("usb-serial:qv7sim01"), 0,
         QStringLiteral("port: ") + name},
        {"by-id name", byIdName, 0, QStringLiteral("Producer: Quorvane GmbH")},
        {"unknown serial number", QStringLiteral("usb-serial:A600XYZ"), 2,
         QStringLiteral("corlette-cli: no port has the USB serial number A600XYZ (present: QV7SIM01)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device.PowerOff();  // switched on anew: the last run left it in its bootloader's menu
        device.PowerOn();
        const CliRun run = Cli({"info", "--port", c.port, "--wait", "20"});
        EXPECT_EQ(run.exitCode, c.exitCode) << Describe(run);
        // A successful run shows the match on standard output; the refusal goes to the error
        // stream and also lists the serial numbers that are present.
        EXPECT_TRUE((c.exitCode == 0 ? run.out : run.err).contains(c.expected)) << Describe(run);
    }

    // a second channel of the same adapter (as on a dual-port chip) shares its serial number: which one is
    // meant, only its name can say
    BootloaderDevice& second = AddDevice(Pic32());
    const QString secondNumber = Port(second).section(u'/', -1);
    // The second tty hangs below another interface, 1-4:1.1, of the same USB device, and so finds
    // the same identity files.
    const QString secondTty = usb + QStringLiteral("/1-4:1.1/tty/") + secondNumber;
    ASSERT_TRUE(root.mkpath(secondTty));
    ASSERT_TRUE(QFile::link(QStringLiteral("../.."), root.filePath(secondTty + QStringLiteral("/device"))));
    ASSERT_TRUE(QFile::link(root.filePath(secondTty),
                            root.filePath(QStringLiteral("sys/class/tty/") + secondNumber)));
    // The variable takes several ports separated by a colon.
    extraEnvironment[QStringLiteral("QV_EXTRA_SERIAL_PORTS")] = pty + u':' + Port(second);
    const CliRun shared = Cli({"info", "--port", "usb-serial:QV7SIM01", "--wait", "20"});
    // An ambiguous serial number is an input error. The program names the candidates and does not
    // pick one, and the second device has received nothing.
    EXPECT_EQ(shared.exitCode, 2) << Describe(shared);
    EXPECT_TRUE(shared.err.contains(QStringLiteral("several ports have the USB serial number QV7SIM01: ") +
                                    name + QStringLiteral(", ") + Port(second).mid(5)))
        << Describe(shared);
    EXPECT_TRUE(second.Received().empty());
}

TEST_F(CorletteCliTest, LoadPutsTheFileIntoFlashAndReportsIt)
{
    struct Case {
        const char* device;
        DeviceSettings settings;
        const char* name;
        size_t size;
        QStringList extra;
    };
    // The PIC32 image is 32 blocks of 512 bytes. The ZEZ image has 3000 bytes, no multiple of 512,
    // and must still arrive whole: whole blocks are not asked of that kind.
    const std::vector<Case> cases = {
        {"0", Pic32(), "fw.spic32", 16 * 1024, {"--verify"}},
        {"1", Zez(), "fw.sx", 3000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        BootloaderDevice& device = AddDevice(c.settings);
        const Bytes image = Image(c.size);
        const QString file = WriteFile(QString::fromUtf8(c.name), image);
        const QString report = dir.filePath(QStringLiteral("report-%1.json").arg(c.device));
        const CliRun run = Cli(QStringList{"load", file, "--port", Port(device), "--device", c.device,
                                           "--wait", "20", "--report", report} +
                               c.extra);
        ASSERT_EQ(run.exitCode, 0) << Describe(run);
        EXPECT_EQ(Flash(device), image);
        EXPECT_EQ(device.CommandCount("load"), 1u);
        // In a pipe each transfer has plain progress lines, from its start; percentage and bytes agree.
        const QRegularExpression progressLine(QStringLiteral("^\\S+: (\\d+) %, (\\d+) of (\\d+) bytes$"),
                                              QRegularExpression::MultilineOption);
        int progressLines = 0;
        // The pattern is anchored to line starts and ends, so each match is a complete progress
        // line and other messages on the error stream are skipped.
        for (auto match = progressLine.globalMatch(run.err); match.hasNext();) {
            const QRegularExpressionMatch line = match.next();
            const qint64 bytes = line.captured(2).toLongLong();
            EXPECT_EQ(line.captured(3).toLongLong(), static_cast<qint64>(c.size)) << Describe(run);
            // The share is cut down to a whole number, not rounded: 1000 of 3000 bytes are 33 %.
            // Recomputing it from the bytes shows that both numbers on a line come from the same
            // moment.
            EXPECT_EQ(line.captured(1).toLongLong(), bytes * 100 / static_cast<qint64>(c.size)) << Describe(run);
            ++progressLines;
        }
        // Without this check the loop above would pass when no progress line was printed at all.
        EXPECT_GE(progressLines, 1) << Describe(run);
        // The compare command goes out only when --verify was given; otherwise the count must be
        // zero.
        EXPECT_EQ(device.CommandCount("verify"), c.extra.contains("--verify") ? 1u : 0u);

        const QJsonObject json = Report(report);
        EXPECT_EQ(json["tool"].toString(), "corlette-cli");
        EXPECT_FALSE(json["version"].toString().isEmpty());
        EXPECT_EQ(json["command"].toString(), "load");
        EXPECT_EQ(json["file"]["size"].toInteger(), static_cast<qint64>(c.size));
        EXPECT_EQ(json["file"]["sha256"].toString().size(), 64);
        const QJsonArray entries = json["devices"].toArray();
        ASSERT_EQ(entries.size(), 1);
        const QJsonObject entry = entries[0].toObject();
        const QString portName = Port(device).mid(5);  // the list's name: without "/dev/"
        EXPECT_EQ(entry["id"]["port"].toString(), portName);
        EXPECT_EQ(entry["result"].toString(), "ok");
        EXPECT_EQ(entry["bytes"].toInteger(), static_cast<qint64>(c.size));
        EXPECT_FALSE(entry["started"].toString().isEmpty());
        EXPECT_EQ(entry["device_row"].toInt(), QString::fromUtf8(c.device).toInt());
        const QJsonObject identification = entry["id"]["identification"].toObject();
        // The two kinds identify themselves with different fields: hardware and producer for the
        // PIC32 device, a software name for the ZEZ device. The result lines differ in the same
        // way.
        if (c.settings.kind == DeviceKind::Pic32) {
            EXPECT_EQ(identification["hardware"].toString(), "ALDERON6-R2");
            EXPECT_TRUE(run.out.startsWith(portName + "  ALDERON6-R2 / Quorvane GmbH  ok  "))
                << Describe(run);
        } else {
            EXPECT_EQ(identification["software"].toString(), "QV380MUX");
            EXPECT_TRUE(run.out.contains("Load finished: 6 Pakete, 0 errors occurred")) << Describe(run);
        }
    }
}

// The report names the image the device got, as the load read it at its start: a file replaced during the
// load (the next release dropped into the folder) changes neither what is loaded nor what is reported.
TEST_F(CorletteCliTest, ReportNamesTheImageTheLoadReadAtItsStart)
{
    BootloaderDevice& device = AddDevice(Pic32());
    // The two images differ in length and in content, so mixing them up would show in the size,
    // the digest and the flash.
    const Bytes loaded = Image(128 * 1024);
    const Bytes next = Image(64 * 1024, true, 9);
    const QString file = WriteFile(QStringLiteral("fw.spic32"), loaded);
    const QString report = dir.filePath(QStringLiteral("report.json"));

    QProcess process;
    Start(process, {"load", file, "--port", Port(device), "--wait", "20", "--report", report});
    // Waits until over 20 KiB of the 128 KiB have gone out. By then the file has been read and
    // most of the load is still to come, which is the moment to replace it.
    ASSERT_TRUE(device.WaitFor(
        [&] { return device.CommandCount("load") == 1 && device.Received().size() > 20 * 1024; }, 60s));
    const QString replacement = WriteFile(QStringLiteral("fw.spic32.new"), next);
    // A rename swaps the file behind the name in one step. A program that opened the path a second
    // time would get the new release in full, never a mixture.
    ASSERT_EQ(::rename(replacement.toLocal8Bit().constData(), file.toLocal8Bit().constData()), 0);
    const CliRun run = Finish(process);
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(Flash(device), loaded);

    // The expected digest is computed here by Qt from the bytes in memory, independently of the
    // program and of the file on disk.
    const auto sha256 = [](const Bytes& bytes) {
        return QString::fromLatin1(
            QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                     QCryptographicHash::Sha256)
                .toHex());
    };
    const QJsonObject json = Report(report);
    EXPECT_EQ(json["file"]["size"].toInteger(), static_cast<qint64>(loaded.size()));
    EXPECT_EQ(json["file"]["sha256"].toString(), sha256(loaded));
    const QJsonObject entry = json["devices"].toArray()[0].toObject();
    // The report names the image twice, once for the run and once for the device, and the two must
    // agree.
    EXPECT_EQ(entry["file"]["size"].toInteger(), static_cast<qint64>(loaded.size()));
    EXPECT_EQ(entry["file"]["sha256"].toString(), sha256(loaded));
}

// A one-shot command needs its port now; a station waits for an adapter to be plugged in.
TEST_F(CorletteCliTest, OnlyAStationWaitsForAPortThatIsNotThereYet)
{
    BootloaderDevice& device = AddDevice(Pic32());
    const Bytes image = Image(4096);
    const QString file = WriteFile(QStringLiteral("fw.spic32"), image);
    const QString later = dir.filePath(QStringLiteral("ttyLater"));

    const auto started = std::chrono::steady_clock::now();
    // The long --wait is deliberate: if the program waited for the missing port, the time check
    // below would fail.
    const CliRun refused = Cli({"load", file, "--port", later, "--wait", "60"});
    EXPECT_EQ(refused.exitCode, 2) << Describe(refused);
    EXPECT_TRUE(refused.err.contains("unknown port: " + later)) << Describe(refused);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);  // at once, not after the wait

    QProcess station;
    Start(station, {"load", file, "--port", later, "--watch", "--count", "1", "--wait", "60"});
    // A link under the awaited name plays the adapter being plugged in; the device behind it
    // exists already.
    ASSERT_EQ(::symlink(device.PortPath().c_str(), later.toLocal8Bit().constData()), 0);
    const CliRun run = Finish(station);
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(Flash(device), image);
}

TEST_F(CorletteCliTest, IncompatibleFileIsRefusedUnlessForced)
{
    BootloaderDevice& device = AddDevice(Pic32());
    // The second argument puts another producer and board into the header, with the same layout.
    const Bytes image = Image(4096, false);
    const QString file = WriteFile(QStringLiteral("other.spic32"), image);

    const CliRun refused = Cli({"load", file, "--port", Port(device), "--wait", "20"});
    // The code is 1 and not 2, because the file is well formed and can be refused only after the
    // device has said what it is.
    EXPECT_EQ(refused.exitCode, 1) << Describe(refused);
    EXPECT_TRUE(refused.out.contains("FAILED  This file is obviously incompatible to the connected device."))
        << Describe(refused);
    EXPECT_EQ(device.CommandCount("load"), 0u);

    // Switched on anew, so that the second run can wake the device just as the first one did.
    device.PowerOff();
    device.PowerOn();
    const CliRun forced = Cli({"load", file, "--port", Port(device), "--wait", "20", "--force"});
    EXPECT_EQ(forced.exitCode, 0) << Describe(forced);
    // With --force the foreign image is written as it is, foreign header included.
    EXPECT_EQ(Flash(device), image);
}

TEST_F(CorletteCliTest, TwoPortsWorkApartAndTheReportNamesTheOneThatFailed)
{
    BootloaderDevice& answering = AddDevice(Pic32());
    // Switched off: its port opens normally, and the run on it can fail only by getting no answer
    // within the 8 s of --wait.
    BootloaderDevice& silent = AddDevice(Pic32(), false);
    const Bytes image = Image(8192);
    const QString file = WriteFile(QStringLiteral("fw.spic32"), image);
    const QString report = dir.filePath(QStringLiteral("station.json"));

    const CliRun run = Cli(
        {"load", file, "--port", Port(answering), "--port", Port(silent), "--wait", "8", "--report", report});
    // One failed port is enough for exit code 1, although the other device was loaded completely.
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_EQ(Flash(answering), image);
    EXPECT_TRUE(Flash(silent).empty());

    // Sorted by port name, so the test does not depend on which of the two ends up first in the
    // report.
    std::map<QString, QJsonObject> byPort;
    for (const auto& entry : Report(report)["devices"].toArray()) {
        byPort[entry.toObject()["id"].toObject()["port"].toString()] = entry.toObject();
    }
    ASSERT_EQ(byPort.size(), 2u);
    EXPECT_EQ(byPort[Port(answering).mid(5)]["result"].toString(), "ok");
    EXPECT_EQ(byPort[Port(silent).mid(5)]["result"].toString(), "failed");
    EXPECT_TRUE(byPort[Port(silent).mid(5)]["error"].toString().contains("No device answered"));
}

TEST_F(CorletteCliTest, WatchLoadsEachDeviceThatSwitchesOnUntilTheCount)
{
    DeviceSettings settings = Pic32();
    settings.powerOnAfterReset = 8s;  // the station's disconnect switches it off; later it comes back
    BootloaderDevice& device = AddDevice(settings);
    const Bytes image = Image(4096);
    const QString file = WriteFile(QStringLiteral("fw.spic32"), image);

    const QString log = dir.filePath(QStringLiteral("station.log"));
    WriteFile(QStringLiteral("station.log"), Bytes{'{', '}', '\n'});  // an earlier day's line stays
    const QString report = dir.filePath(QStringLiteral("station.json"));

    // No --wait here: a station waits for boards by itself, and --count 2 ends it.
    const CliRun run = Cli({"load", file, "--port", Port(device), "--watch", "--count", "2", "--quiet", "--log",
                            log, "--report", report});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(device.CommandCount("load"), 2u);
    // quiet: no line per board, no progress, no running count; only the summary (the boards are in the log)
    EXPECT_EQ(run.out.count(QStringLiteral("  ok  ")), 0) << Describe(run);
    EXPECT_TRUE(run.err.isEmpty()) << Describe(run);
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("station ended: 2 ok, 0 failed, "))) << Describe(run);
    EXPECT_EQ(run.out.count(QLatin1Char('\n')), 1) << Describe(run);

    // One line per board, each whole JSON, after what the file held.
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = logFile.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();  // the old line, two boards, the last line end
    EXPECT_EQ(lines[0], "{}");
    EXPECT_TRUE(lines[3].isEmpty());
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())),
                                 QCryptographicHash::Sha256)
            .toHex());
    // Boards are numbered from 1 within this run. The older line at index 0 makes the board number
    // equal to the line's index, and it must not be counted as a board.
    for (int board = 1; board <= 2; ++board) {
        const QJsonObject line = QJsonDocument::fromJson(lines[board]).object();
        EXPECT_EQ(line["board"].toInt(), board);
        EXPECT_EQ(line["port"].toString(), Port(device).mid(5));
        EXPECT_EQ(line["result"].toString(), "ok");
        EXPECT_EQ(line["image_sha256"].toString(), digest);
        EXPECT_EQ(line["identification"]["hardware"].toString(), "ALDERON6-R2");
        EXPECT_TRUE(line["time"].toString().endsWith('Z'));
        EXPECT_GT(line["seconds"].toDouble(), 0);
    }
    // The totals in the report have to match the summary line on standard output.
    const QJsonObject counts = Report(report)["counts"].toObject();
    EXPECT_EQ(counts["ok"].toInt(), 2);
    EXPECT_EQ(counts["failed"].toInt(), 0);
    EXPECT_GT(counts["per_hour"].toDouble(), 0);
}

TEST_F(CorletteCliTest, ReadoutWritesTheFlashAndVerifyComparesIt)
{
    BootloaderDevice& device = AddDevice(Pic32());
    const Bytes flash = Image(8192);
    // Fills the flash directly, so the readout is measured against known bytes without a load
    // before it.
    device.WithFlash([&flash](Bytes& f) { f = flash; });
    const QString target = dir.filePath(QStringLiteral("flash.spic32"));

    const CliRun readout = Cli({"readout", target, "--port", Port(device), "--wait", "20"});
    EXPECT_EQ(readout.exitCode, 0) << Describe(readout);
    EXPECT_EQ(ReadFile(target), flash);

    struct Case {
        const char* what;
        Bytes file;
        int exitCode;
        const char* words;
    };
    // The salt changes the data and keeps the header, so the second file still fits the device and
    // the difference must be found by comparing contents.
    const std::vector<Case> cases = {
        {"same", flash, 0, "  ok  "},
        {"different", Image(8192, true, 1), 1, "does not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device.PowerOff();
        device.PowerOn();
        const QString file = WriteFile(QStringLiteral("compare.spic32"), c.file);
        const CliRun verify = Cli({"verify", file, "--port", Port(device), "--wait", "20"});
        EXPECT_EQ(verify.exitCode, c.exitCode) << Describe(verify);
        EXPECT_TRUE(verify.out.contains(QString::fromUtf8(c.words))) << Describe(verify);
    }
    // Neither the matching nor the differing comparison may have written to the device.
    EXPECT_EQ(Flash(device), flash);
}

TEST_F(CorletteCliTest, StationNoticesABoardTakenAwayWhileFinishingAndLoadsTheNext)
{
    DeviceSettings settings = Pic32();
    // The next board takes the place of the loaded one right after it has shown the copy's result in its
    // menu, before the station disconnects it.
    settings.boardCycle = 200ms;
    BootloaderDevice& device = AddDevice(settings);
    const Bytes image = Image(4096);
    const QString file = WriteFile(QStringLiteral("fw.spic32"), image);
    const QString report = dir.filePath(QStringLiteral("station.json"));

    const CliRun run =
        Cli({"load", file, "--port", Port(device), "--watch", "--count", "2", "--quiet", "--report", report});
    EXPECT_EQ(run.exitCode, 0) << Describe(run);
    // Two loads with at least one swap show that the second load went to a new board and was not a
    // repetition on the first.
    EXPECT_EQ(device.CommandCount("load"), 2u);
    EXPECT_GE(device.BoardsSwapped(), 1u);
    EXPECT_EQ(run.out.count(QStringLiteral("  ok  ")), 0) << Describe(run);  // quiet: the boards are counted
    EXPECT_TRUE(run.out.contains(QStringLiteral("station ended: 2 ok, 0 failed, "))) << Describe(run);
    // A board that was not there when the station asked got no reset: the next one was loaded without one.
    EXPECT_EQ(device.CommandCount("reset"), 0u);
    const QJsonArray entries = Report(report)["devices"].toArray();
    // The vanished board still has its own entry, and it is "ok": its copy was confirmed before it
    // was taken away.
    ASSERT_EQ(entries.size(), 2);
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.toObject()["result"].toString(), "ok");
        EXPECT_EQ(entry.toObject()["bytes"].toInteger(), 4096);
    }
}

TEST_F(CorletteCliTest, AnInterruptWritesTheReportAndSaysWhatTheDeviceMayHold)
{
    struct Case {
        const char* what;
        size_t imageSize;
        bool afterCopy;  // signalled once the copy command went out, else in the data phase
        std::vector<int> signalsSent;
        const char* result;
        const char* words;
    };
    // 256 KiB keep the program in the data phase long enough for the signal to arrive there; 4096
    // bytes reach the copy command quickly.
    const std::vector<Case> cases = {
        {"Ctrl+C in the data phase", 256 * 1024, false, {SIGINT}, "interrupted", "interrupted (Ctrl+C)"},
        // Sent to the whole process group, as `timeout` does: the second is no "second Ctrl+C".
        {"SIGTERM, then another signal at once", 256 * 1024, false, {SIGTERM, SIGINT}, "interrupted",
         "interrupted (Ctrl+C)"},
        {"Ctrl+C after the copy command", 4096, true, {SIGINT}, "interrupted-after-copy",
         "the device may already hold the new firmware"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BootloaderDevice& device = AddDevice(Pic32());
        const QString file = WriteFile(QStringLiteral("fw.spic32"), Image(c.imageSize));
        const QString report = dir.filePath(QStringLiteral("interrupted.json"));
        // The cases share one file name, and a report left by the case before would hide that this
        // run wrote none.
        QFile::remove(report);

        QProcess process;
        Start(process, {"load", file, "--port", Port(device), "--wait", "20", "--report", report});
        // The signals are tied to what the device has seen and not to a fixed delay, so they hit
        // the intended phase on slow machines too.
        ASSERT_TRUE(device.WaitFor(
            [&] {
                if (c.afterCopy) {
                    return device.CommandCount("prog") == 1;
                }
                // Well inside the data phase: the load command went out and blocks are arriving.
                return device.CommandCount("load") == 1 && device.Received().size() > 20 * 1024;
            },
            60s));
        for (const int number : c.signalsSent) {
            ::kill(static_cast<pid_t>(process.processId()), number);
        }
        const CliRun run = Finish(process);
        // 130 is the shell's convention for an end by Ctrl+C, 128 plus the signal number 2. The
        // case that starts with SIGTERM expects the same code.
        EXPECT_EQ(run.exitCode, 130) << Describe(run);
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.words))) << Describe(run);
        if (!c.afterCopy) {
            // Checked in two ways: the device counted no copy command, and its text does not occur
            // in the raw bytes it received. Without that command the chip keeps its old firmware.
            EXPECT_EQ(device.CommandCount("prog"), 0u);
            EXPECT_FALSE(Contains(device.Received(), "\rSprog\r"));
        }
        const QJsonObject json = Report(report);
        EXPECT_TRUE(json["interrupted"].toBool());
        const QJsonArray entries = json["devices"].toArray();
        ASSERT_EQ(entries.size(), 1);
        const QJsonObject entry = entries[0].toObject();
        EXPECT_EQ(entry["result"].toString(), c.result);
        // What went out, not the file's size: a load cut short in its data phase sent part of it.
        const qint64 bytes = entry["bytes"].toInteger();
        // Once the copy command is out, the whole image has been sent, and the message has to warn
        // that the new firmware may already be in place.
        if (c.afterCopy) {
            EXPECT_EQ(bytes, static_cast<qint64>(c.imageSize));
            EXPECT_TRUE(entry["error"].toString().contains(QString::fromUtf8(c.words)));
        } else {
            EXPECT_GT(bytes, 0);
            EXPECT_LT(bytes, static_cast<qint64>(c.imageSize));
            // The count moves in whole blocks of 512 bytes, so a block that was not finished is
            // not counted in part.
            EXPECT_EQ(bytes % 512, 0);
        }
    }
}

TEST_F(CorletteCliTest, APortThatCannotBeOpenedFailsAtOnceWithItsReason)
{
    BootloaderDevice& device = AddDevice(Pic32());
    // Another program holds the device open (the simulator, holding the other end, does not count).
    platform::testing::PortHolderProcess holder({}, {device.PortPath()});
    // The port must really be held before the first case runs, or the program would open it and
    // load the device.
    ASSERT_TRUE(holder.Running());
    const QString regular = WriteFile(QStringLiteral("not-a-port"), Bytes(16));
    const QString image = WriteFile(QStringLiteral("fw.spic32"), Image(2048));
    struct Case {
        const char* what;
        QString port;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"held by another program", Port(device), "another program holds it"},
        {"/dev/null", QStringLiteral("/dev/null"), "not a serial line"},
        {"a regular file", regular, "not a serial line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Timed for each case: the limit of 45 s is half of the 90 s given to --wait, so a run
        // that waits for a device cannot pass.
        const auto started = std::chrono::steady_clock::now();
        const CliRun run = Cli({"load", image, "--port", c.port, "--wait", "90"});
        // The point: no wait for a device on a port that waiting will not bring.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 45s);
        // These paths exist, so they pass the check for unknown ports that ends with 2; they fail
        // on opening, which counts as a failed job.
        EXPECT_EQ(run.exitCode, 1) << Describe(run);
        EXPECT_TRUE(run.out.contains(QStringLiteral("FAILED  Port is not available: %1 (%2)")
                                         .arg(c.port, QString::fromUtf8(c.reason))))
            << Describe(run);
    }
    EXPECT_TRUE(device.Received().empty());
}

TEST_F(CorletteCliTest, IncompleteReadoutFailsAndKeepsItsBytesBesideTheTarget)
{
    DeviceSettings settings = Pic32();
    // Nine packets of 512 bytes are 4608 bytes and ten are 5120, so the stream ends 392 bytes into
    // the tenth.
    settings.options["read.break_after"] = "5000";  // the stream stops inside the tenth packet
    BootloaderDevice& device = AddDevice(settings);
    const Bytes flash = Image(8192);
    device.WithFlash([&flash](Bytes& f) { f = flash; });
    const Bytes old = Image(1024, true, 3);

    struct Case {
        const char* what;
        bool oldTarget;
    };
    const std::vector<Case> cases = {{"new target", false}, {"old target", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString::fromUtf8(c.what).replace(u' ', u'-');
        const QString target = dir.filePath(name + QStringLiteral(".spic32"));
        const QString partial = target + QStringLiteral(".partial");
        if (c.oldTarget) {
            WriteFile(name + QStringLiteral(".spic32"), old);
        }
        device.PowerOff();
        device.PowerOn();
        const CliRun run = Cli({"readout", target, "--port", Port(device), "--wait", "20"});
        EXPECT_EQ(run.exitCode, 1) << Describe(run);
        EXPECT_TRUE(run.out.contains(QStringLiteral("FAILED"))) << Describe(run);
        EXPECT_TRUE(run.out.contains(partial)) << Describe(run);
        // An incomplete readout must not take the target's name: an older file stays byte for
        // byte, and where there was none, none may appear.
        if (c.oldTarget) {
            EXPECT_EQ(ReadFile(target), old);
        } else {
            EXPECT_FALSE(QFile::exists(target));
        }
        // The kept file holds everything that came, including the start of the broken tenth
        // packet.
        EXPECT_EQ(ReadFile(partial), Bytes(flash.begin(), flash.begin() + 5000));
    }
}

// A whole readout clears what runs cut short left beside its target: the bytes of an earlier incomplete
// readout and the empty temporary file of a run that was killed; nothing else goes.
TEST_F(CorletteCliTest, ACompleteReadoutRemovesWhatEarlierRunsLeftBesideItsTarget)
{
    BootloaderDevice& device = AddDevice(Pic32());
    const Bytes flash = Image(8192);
    device.WithFlash([&flash](Bytes& f) { f = flash; });
    const QString target = dir.filePath(QStringLiteral("flash.spic32"));
    const QString partial = WriteFile(QStringLiteral("flash.spic32.partial"), Image(5000));
    // Empty, with six characters after ".tmp-": the form of a temporary file left by a killed run.
    // The next file shares the beginning of that name but has a different ending and content, so
    // it belongs to someone else and must stay.
    const QString killed = WriteFile(QStringLiteral("flash.spic32.tmp-Q7x2Lk"), {});
    const QString kept = WriteFile(QStringLiteral("flash.spic32.tmp-notes.txt"), Bytes(3, 'x'));

    const CliRun run = Cli({"readout", target, "--port", Port(device), "--wait", "20"});
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_EQ(ReadFile(target), flash);
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_TRUE(QFile::exists(kept));
}

TEST_F(CorletteCliTest, APic32LoadIsOkOnlyWhenTheMenuAfterTheCopySaysSo)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> options;
        int exitCode;
        const char* result;
        const char* words;  // in the result line and the report's error
    };
    // In all three cases the image goes over completely and the copy command is sent. They differ
    // in what the device says afterwards: success, an error code, or nothing, and the last is
    // reported as unconfirmed, not as failed.
    const std::vector<Case> cases = {
        {"confirmed", {}, 0, "ok", "  ok  "},
        {"the copy failed", {{"prog.error_code", "4"}}, 1, "failed",
         "The device reports the update as erroneous, error code 4"},
        // The board goes away while it copies: the image went over and the copy command out, nothing more.
        {"no menu after the copy", {{"prog.vanish", "1"}}, 1, "unconfirmed", "copied, not confirmed by the device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSettings settings = Pic32();
        settings.options = c.options;
        BootloaderDevice& device = AddDevice(settings);
        const Bytes image = Image(4096);
        const QString file = WriteFile(QStringLiteral("fw.spic32"), image);
        const QString report = dir.filePath(QStringLiteral("confirm.json"));
        QFile::remove(report);
        const CliRun run = Cli({"load", file, "--port", Port(device), "--wait", "20", "--report", report});
        EXPECT_EQ(run.exitCode, c.exitCode) << Describe(run);
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.words))) << Describe(run);
        // Exactly one copy command: a bad or absent confirmation must not make the program send it
        // again.
        EXPECT_EQ(device.CommandCount("prog"), 1u);
        EXPECT_EQ(Flash(device), image);
        const QJsonArray entries = Report(report)["devices"].toArray();
        ASSERT_EQ(entries.size(), 1);
        const QJsonObject entry = entries[0].toObject();
        EXPECT_EQ(entry["result"].toString(), c.result);
        EXPECT_EQ(entry["bytes"].toInteger(), 4096);
        if (c.exitCode == 0) {
            EXPECT_EQ(entry["device_report"].toString(), "Previous update of firmware was successful.");
        } else {
            // Compared as a whole, while the output check above just looks for the words inside
            // the result line.
            EXPECT_EQ(entry["error"].toString(), c.words);
        }
    }
}

TEST_F(CorletteCliTest, AReadoutOfNothingOrOfADripFailsAndKeepsTheOldFile)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> options;
        const char* words;
        bool partial;  // the bytes that came are kept beside the target
    };
    // A pause of 300 ms stays below the read's limit of 400 ms, so the time-out for a single read
    // never strikes. The program has to notice from the rate, about 3 bytes a second, that the
    // readout is not worth continuing.
    const std::vector<Case> cases = {
        {"nothing", {{"read.empty", "1"}}, "The device sent nothing.", false},
        // a byte every 0.3 s, each inside the read's 400 ms: far below a tenth of the line's rate
        {"drip", {{"read.drip_ms", "300"}}, "The device sends far slower than the line carries", true},
    };
    const Bytes flash = Image(8192);
    const Bytes old = Image(1024, true, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceSettings settings = Pic32();
        settings.options = c.options;
        BootloaderDevice& device = AddDevice(settings);
        device.WithFlash([&flash](Bytes& f) { f = flash; });
        const QString name = QString::fromUtf8(c.what);
        const QString target = WriteFile(name + QStringLiteral(".spic32"), old);
        const QString partial = target + QStringLiteral(".partial");
        const auto started = std::chrono::steady_clock::now();
        const CliRun run = Cli({"readout", target, "--port", Port(device), "--wait", "20"});
        EXPECT_LT(std::chrono::steady_clock::now() - started, 90s);  // the drip ends within a minute
        EXPECT_EQ(run.exitCode, 1) << Describe(run);
        EXPECT_TRUE(run.out.contains(QStringLiteral("FAILED"))) << Describe(run);
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.words))) << Describe(run);
        EXPECT_EQ(ReadFile(target), old);
        // Bytes that came are kept beside the target; when nothing came, no partial file is left
        // behind.
        EXPECT_EQ(QFile::exists(partial), c.partial);
        if (c.partial) {
            const Bytes kept = ReadFile(partial);
            EXPECT_FALSE(kept.empty());
            // What was kept must be a true beginning of the flash. At one byte every 0.3 s, 90 s
            // bring about 300 bytes, far fewer than the 8192 it is compared with.
            EXPECT_TRUE(std::equal(kept.begin(), kept.end(), flash.begin()));
        }
    }
}

// A dry run wakes and identifies the device and tests the file against it, then stops before the load's
// command; the trace shows the conversation, -vv with its bytes.
TEST_F(CorletteCliTest, ADryRunTestsTheFileWithoutWritingAndTheTraceShowsTheConversation)
{
    struct Case {
        const char* what;
        bool compatible;
        const char* verbosity;
        int exitCode;
        const char* words;
    };
    const std::vector<Case> cases = {
        {"compatible, -vv", true, "-vv", 0, "dry run: compatible, nothing written"},
        {"incompatible, -v", false, "-v", 1, "obviously incompatible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BootloaderDevice& device = AddDevice(Pic32());
        // Taken before the run, so the comparison afterwards shows that the dry run left the flash
        // as it was.
        const Bytes before = Flash(device);
        const QString file = WriteFile(QStringLiteral("fw.spic32"), Image(4096, c.compatible));
        const CliRun run = Cli({"load", "--dry-run", file, "--port", Port(device), "--wait", "20", c.verbosity});
        EXPECT_EQ(run.exitCode, c.exitCode) << Describe(run);
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.words))) << Describe(run);
        // The device's details are required only for the compatible file; the other case passes
        // this check through its exit code.
        EXPECT_TRUE(run.out.contains(QStringLiteral("Hardware: ALDERON6-R2")) || c.exitCode != 0) << Describe(run);
        EXPECT_EQ(device.CommandCount("load"), 0u);
        EXPECT_EQ(Flash(device), before);
        // The trace goes to the error stream and so leaves the result on standard output readable
        // for scripts.
        EXPECT_TRUE(run.err.contains(QStringLiteral("-> \"\\rSmenu\\r\"  (7 bytes)"))) << Describe(run);
        EXPECT_TRUE(run.err.contains(QStringLiteral("<- \"\\r\\nBootloader"))) << Describe(run);
        // A comparison of two truth values: the hex bytes of "\rSmenu\r" must be there with -vv
        // and must be missing with -v.
        EXPECT_EQ(run.err.contains(QStringLiteral(" 0D 53 6D 65 6E 75 0D")), c.verbosity == QStringLiteral("-vv"))
            << Describe(run);
    }
}

// "-" reads the file from standard input and a named pipe is read the same way, both before the device is
// touched; --reset leaves the device in its firmware, and without it the device stays in its bootloader.
TEST_F(CorletteCliTest, FilesComeFromStandardInputOrAPipeAndResetIsSentOnlyWhenAsked)
{
    const Bytes image = Image(8192);
    BootloaderDevice& tested = AddDevice(Pic32());
    const QString report = dir.filePath(QStringLiteral("stdin.json"));
    QProcess process;
    Start(process, {"load", "--dry-run", "-", "--port", Port(tested), "--wait", "20", "--reset", "--report", report});
    process.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    // Closing the pipe marks the end of the file; without it the program would go on waiting for
    // more input.
    process.closeWriteChannel();
    const CliRun dryRun = Finish(process);
    EXPECT_EQ(dryRun.exitCode, 0) << Describe(dryRun);
    EXPECT_TRUE(dryRun.out.contains(QStringLiteral("dry run: compatible"))) << Describe(dryRun);
    EXPECT_EQ(tested.CommandCount("load"), 0u);
    // A dry run still sends the reset when asked, exactly once, after leaving out the load.
    EXPECT_EQ(tested.CommandCount("reset"), 1u);
    EXPECT_TRUE(dryRun.out.contains(QStringLiteral("reset sent"))) << Describe(dryRun);
    const QJsonObject json = Report(report);
    EXPECT_EQ(json["file"]["name"].toString(), "-");
    EXPECT_TRUE(json["dry_run"].toBool());
    EXPECT_TRUE(json["devices"][0]["reset"].toBool());

    BootloaderDevice& compared = AddDevice(Pic32());
    // The flash already holds the image, so the comparison through the pipe can succeed only if
    // all its bytes arrived.
    compared.WithFlash([&image](Bytes& f) { f = image; });
    const std::string fifo = dir.filePath(QStringLiteral("image.fifo")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer comes once the program reads; it gives up should the program never open the pipe.
    std::thread writer([&] {
        const auto bound = std::chrono::steady_clock::now() + 60s;
        int fd = -1;
        // Opening a FIFO for writing with O_NONBLOCK fails as long as nobody reads it, so the loop
        // tries every 10 ms until the program has opened its end. A blocking open could hang
        // forever and with it the join below.
        while (fd < 0 && std::chrono::steady_clock::now() < bound) {
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) {
                std::this_thread::sleep_for(10ms);
            }
        }
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, 0);
            // O_NONBLOCK has been cleared by now, so the write waits for the reader when the pipe
            // is full and does not stop after a part.
            EXPECT_EQ(::write(fd, image.data(), image.size()), static_cast<ssize_t>(image.size()));
            ::close(fd);
        }
    });
    const CliRun verify = Cli({"verify", QString::fromStdString(fifo), "--port", Port(compared), "--wait", "20"});
    // Joined before the results are checked, so the thread is gone whatever they are and its own
    // check has been counted.
    writer.join();
    EXPECT_EQ(verify.exitCode, 0) << Describe(verify);
    EXPECT_TRUE(verify.out.contains(QStringLiteral("  ok  "))) << Describe(verify);
    EXPECT_EQ(compared.CommandCount("verify"), 1u);
    EXPECT_EQ(compared.CommandCount("reset"), 0u);
}

// Where the window's text is kept, the line says what happened in plain words.
TEST_F(CorletteCliTest, FailureLinesSayWhatHappenedInPlainWords)
{
    DeviceSettings silent = Pic32();
    silent.options["load.drop_acks"] = "3";
    BootloaderDevice& loaded = AddDevice(silent);
    const QString file = WriteFile(QStringLiteral("fw.spic32"), Image(8192));
    const CliRun load = Cli({"load", file, "--port", Port(loaded), "--wait", "20"});
    EXPECT_EQ(load.exitCode, 1) << Describe(load);
    EXPECT_TRUE(load.out.contains(QStringLiteral("the device stopped answering (time-out)"))) << Describe(load);

    BootloaderDevice& compared = AddDevice(Pic32());
    const Bytes flash = Image(8192);
    compared.WithFlash([&flash](Bytes& f) { f = flash; });
    // Blocks are counted from 1: 600 / 512 is 1, so byte 600 lies in block 2, and 4000 / 512 is 7,
    // so byte 4000 lies in block 8. Both lie behind the 40 bytes of header, which still fits the
    // device.
    Bytes other = flash;
    other[600] ^= 0xFF;   // block 2
    other[4000] ^= 0xFF;  // block 8
    const QString changed = WriteFile(QStringLiteral("changed.spic32"), other);
    const CliRun verify = Cli({"verify", changed, "--port", Port(compared), "--wait", "20"});
    EXPECT_EQ(verify.exitCode, 1) << Describe(verify);
    EXPECT_TRUE(verify.out.contains(QStringLiteral("does not match the software in the flash memory. - "
                                                   "differing blocks (2): 2, 8")))
        << Describe(verify);
    EXPECT_FALSE(verify.out.contains(QStringLiteral(".?"))) << Describe(verify);
}

TEST_F(CorletteCliTest, LinksNoQtLibrary)
{
    QProcess ldd;
    // ldd also lists libraries that are pulled in by others, so an indirect dependency on Qt would
    // be found too. The test itself uses Qt; the program must not.
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(CORLETTE_CLI_PATH)});
    ASSERT_TRUE(ldd.waitForFinished(30'000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    EXPECT_FALSE(libraries.contains("libQt6")) << libraries.toStdString();
}

}  // namespace
