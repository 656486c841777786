// corlette-cli when the port goes away (a USB adapter pulled out): the real program against a simulated
// device that closes its end of the pseudo-terminal at a chosen moment and, plugged in again, opens a new one
// behind the same link name.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>

#include "sim/bootloader/bootloader_device.h"
#include "tests/corlette/common/test_files.h"
#include "tests/report_schema/schema_validator.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using corlette::test::Bytes;
using corlette::test::CompatibleImage;
using sim::bootloader::BootloaderDevice;
using sim::bootloader::DeviceSettings;


// Runs corlette-cli as a child process while the simulated device lives in the test's own process,
// and measures how the program behaves once the port is gone. AddDevice has to come before Run,
// because Run takes the port name from the fixture's device. While the child runs, Run polls both
// the child and the device's unplug counter, then gathers exit code, output, time since the
// unplugging and the report's device entries in this struct. One test covers the one-shot
// commands, which must end; the other covers a station, which must carry on with the next board.
struct Ended {
    int exitCode = -1;
    QString output;
    Clock::duration afterUnplugging{};
    QJsonArray devices;
};

// Holds one simulated device at a time and a temporary folder for the link, the image and the
// report.
class CliPortLossTest : public ::testing::Test {
protected:
    /// A switched-on PIC32 device behind a link name, pulled out as `options` say.
    BootloaderDevice& AddDevice(std::map<std::string, std::string> options)
    {
        DeviceSettings settings;
        settings.options = std::move(options);
        // The program is given a name in the temporary folder instead of the pseudo-terminal's
        // own, which changes when the device is plugged in again.
        settings.linkPath = dir.filePath(QStringLiteral("ttyUSB-adapter")).toStdString();
        // Assigning over an older device would destroy it only after the new one is built, with
        // both using the same link name for a moment. Tests that add several therefore reset the
        // pointer first.
        device = std::make_unique<BootloaderDevice>(settings);
        device->PowerOn();
        return *device;
    }

    /// Runs corlette-cli with `arguments` (and a report) until it ends; how long it ran on after the adapter
    /// was pulled out.
    Ended Run(QStringList arguments)
    {
        const QString report = dir.filePath(QStringLiteral("report.json"));
        // A report left by an earlier run in the same folder would otherwise be read as the result
        // of this one.
        QFile::remove(report);
        // Looked up before the options are appended; the command has to be the first argument.
        const bool load = arguments.value(0) == QStringLiteral("load");
        arguments << QStringLiteral("--port") << QString::fromStdString(device->PortPath())
                  << QStringLiteral("--lang") << QStringLiteral("en");
        if (load) {
            arguments << QStringLiteral("--report") << report;  // only a load writes one
        }
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        // Output and errors arrive in one stream, so the tests can look for a reason without
        // knowing which of the two the program used.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(CORLETTE_CLI_PATH), arguments);
        EXPECT_TRUE(process.waitForStarted(10'000));
        std::optional<Clock::time_point> pulled;
        const auto bound = Clock::now() + 120s;
        // waitForFinished returns false after 20 ms while the program runs, which makes this a
        // poll: the moment of unplugging is known to about 20 ms. The bound keeps a hanging
        // program from blocking the test run.
        while (!process.waitForFinished(20) && Clock::now() < bound) {
            if (!pulled && device->Unplugs() > 0) {
                pulled = Clock::now();
            }
        }
        Ended ended;
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10'000);
            ADD_FAILURE() << "corlette-cli did not end";
        }
        // The unplugging and the program's end can both fall into the last 20 ms, after the loop's
        // last look at the counter. The time measured is then close to zero.
        if (!pulled && device->Unplugs() > 0) {
            pulled = Clock::now();
        }
        EXPECT_TRUE(pulled.has_value()) << "the adapter was never pulled out";
        ended.afterUnplugging = Clock::now() - pulled.value_or(Clock::now());
        // A program that crashed or was killed has no exit code of its own; -1 matches none of the
        // expected ones.
        ended.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        ended.output = QString::fromUtf8(process.readAll());
        QFile file(report);
        // Without a load there is no report, the file does not open, and the device list stays
        // empty.
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            // The last argument, false, turns off exceptions: text that is no JSON becomes a
            // discarded value, and the schema check gets that value.
            EXPECT_EQ(report_schema::FaultText(report_schema::ValidateReport(
                          nlohmann::json::parse(text.toStdString(), nullptr, false))),
                      "");
            ended.devices = QJsonDocument::fromJson(text).object()[QStringLiteral("devices")].toArray();
        }
        return ended;
    }

    // Declared before the device and so destroyed after it: the folder with the link outlives the
    // device that uses it.
    QTemporaryDir dir;
    std::unique_ptr<BootloaderDevice> device;
};

TEST_F(CliPortLossTest, OneShotCommandEndsAtOnceWithExitOneAndTheReason)
{
    struct Case {
        const char* what;
        const char* command;
        std::map<std::string, std::string> options;
        const char* reason;
    };
    // "unplug.on" names the command during which the adapter goes, and "unplug.after_bytes" how
    // far into its data. The reasons differ because the consequences do: a load has left the chip
    // as it was, and a compare has no result.
    const std::vector<Case> cases = {
        {"load in the data",
         "load",
         {{"unplug.on", "load"}, {"unplug.after_bytes", "4096"}},
         "The port went away during the load. Nothing was copied into the chip."},
        {"info in the session", "info", {{"unplug.on", "menu"}}, "The port went away (adapter unplugged?)."},
        {"verify in the blocks",
         "verify",
         {{"unplug.on", "verify"}, {"unplug.after_bytes", "1024"}},
         "The port went away during the compare. There is no result."},
    };
    // At 64 KiB the image is 16 times the 4096 bytes after which the load is cut, so the port goes
    // well before the end of the data.
    const Bytes image = CompatibleImage(64 * 1024);
    const QString file = dir.filePath(QStringLiteral("fw.spic32"));
    ASSERT_TRUE(corlette::test::WriteBytes(file, image));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddDevice(c.options);
        QStringList arguments{QString::fromUtf8(c.command)};
        // "info" takes no file argument; the other two commands need one.
        if (std::string(c.command) != "info") {
            arguments << file;
        }
        const Ended ended = Run(arguments << QStringLiteral("--wait") << QStringLiteral("30"));
        EXPECT_EQ(ended.exitCode, 1) << ended.output.toStdString();
        // A program that sat out its 30 s of --wait after losing the port would fail here; 5 s
        // leave room for a slow machine.
        EXPECT_LT(ended.afterUnplugging, 5s) << "the product ends within a second";
        EXPECT_TRUE(ended.output.contains(QString::fromUtf8(c.reason))) << ended.output.toStdString();
        if (std::string(c.command) == "load") {
            ASSERT_EQ(ended.devices.size(), 1) << ended.output.toStdString();
            const QJsonObject record = ended.devices[0].toObject();
            EXPECT_EQ(record[QStringLiteral("result")].toString(), QStringLiteral("failed"));
            EXPECT_EQ(record[QStringLiteral("error")].toString(), QString::fromUtf8(c.reason));
        }
        // Ends this device before the next case builds one behind the same link name.
        device.reset();
    }
}

TEST_F(CliPortLossTest, StationWaitsForThePortAndLoadsTheNextBoard)
{
    // The adapter returns after 1500 ms, so the station has to find the port missing, wait, and
    // open it again under the same name. The reference stays valid because this test adds no
    // second device.
    BootloaderDevice& board = AddDevice({{"unplug.on", "load"}, {"unplug.after_bytes", "4096"}, {"unplug.replug_ms", "1500"}});
    const Bytes image = CompatibleImage(16 * 1024);
    const QString file = dir.filePath(QStringLiteral("fw.spic32"));
    ASSERT_TRUE(corlette::test::WriteBytes(file, image));

    // A failed board counts towards --count: the two boards are the one cut off and the one loaded
    // after the replugging.
    const Ended ended = Run({QStringLiteral("load"), file, QStringLiteral("--watch"), QStringLiteral("--count"),
                             QStringLiteral("2"), QStringLiteral("--quiet")});
    EXPECT_EQ(ended.exitCode, 1) << "the first board failed\n" << ended.output.toStdString();
    ASSERT_EQ(ended.devices.size(), 2) << ended.output.toStdString();
    EXPECT_EQ(ended.devices[0].toObject()[QStringLiteral("error")].toString(),
              QStringLiteral("The port went away during the load. Nothing was copied into the chip."));
    EXPECT_EQ(ended.devices[1].toObject()[QStringLiteral("result")].toString(), QStringLiteral("ok"))
        << ended.output.toStdString();
    // One load command per board: the station did not repeat the failed load by itself beyond the
    // second board. That second load also passes the 4096 bytes and is expected to run to its end.
    EXPECT_EQ(board.CommandCount("load"), 2u);
    Bytes flash;
    board.WithFlash([&flash](Bytes& f) { flash = f; });
    // The whole image is compared, so bytes left from the broken first load would show.
    EXPECT_EQ(flash, image);
}

}  // namespace
