#include "corlette/cli/cli_options.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <sstream>

#include "corlette/cli/cli_texts.h"
#include "corlette/cli/port_names.h"
#include "corlette/engine/control_ids.h"
#include "corlette/engine/vocabulary.h"
#include "corlette/transfer/firmware_file.h"

namespace corlette::cli {

namespace {

constexpr char kFooter[] =
    "Examples:\n"
    "  corlette-cli ports\n"
    "  corlette-cli info --port ttyUSB0\n"
    "  corlette-cli load firmware.spic32 --port ttyUSB0 --verify\n"
    "  corlette-cli load qv380.sx --port ttyUSB1 --device \"QV380 MUX\"\n"
    "  corlette-cli readout flash.spic32 --port ttyUSB0\n"
    "  corlette-cli verify firmware.spic32 --port ttyUSB0\n"
    "  corlette-cli load firmware.spic32 --port ttyUSB0 --port ttyUSB1 --port ttyUSB2 --port ttyUSB3 \\\n"
    "               --watch --verify --report station.json\n"
    "\n"
    "Every command waits (--wait, 60 s) for a device to switch on in its bootloader.\n"
    "Results go to standard output, progress to standard error.\n"
    "Exit codes: 0 every device succeeded; 1 a device failed, none came or a port cannot be opened;\n"
    "2 usage or input error (nothing was sent); 130 interrupted by Ctrl+C or SIGTERM.\n";

struct Raw {
    std::string file;
    std::vector<std::string> ports;
    std::string device = "0";
    int wait = 60;
    bool force = false;
    bool verify = false;
    bool watch = false;
    int count = 0;
    std::string report;
    std::string lang;
    bool quiet = false;
};

QString Say(const Bilingual& text, bool english)
{
    return QString::fromUtf16(english ? text.english : text.german);
}

std::string Failure(const QString& message)
{
    return "corlette-cli: " + message.toStdString() + "\n";
}

std::optional<int> DeviceRow(const std::string& given)
{
    const QString wanted = QString::fromStdString(given).trimmed();
    bool isNumber = false;
    const int number = wanted.toInt(&isNumber);
    if (isNumber) {
        return number >= 0 && number < kDeviceRowCount ? std::optional<int>(number) : std::nullopt;
    }
    for (int row = 0; row < kDeviceRowCount; ++row) {
        if (QString::fromUtf16(kDeviceRowNames[row]).compare(wanted, Qt::CaseInsensitive) == 0) {
            return row;
        }
    }
    return std::nullopt;
}

/// A folder this user may create files in (a readout's or a report's temporary file goes there first).
bool FolderWritable(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

/// Something that exists at `file` but is no regular file: a FIFO or a device would block a read or never
/// end, a folder cannot be read or replaced as a file.
bool ExistsButNotRegular(const QFileInfo& file)
{
    return file.exists() && !file.isFile();
}

QString DeviceNames()
{
    QStringList names;
    for (const char16_t* name : kDeviceRowNames) {
        names << QString::fromUtf16(name);
    }
    return names.join(QStringLiteral(", "));
}

/// Checks what the command works on; an error message, or empty.
QString CheckInput(Options& options, const Raw& raw)
{
    const bool english = options.english;
    const auto row = DeviceRow(raw.device);
    if (!row) {
        return Say(text::kUnknownDevice, english).arg(QString::fromStdString(raw.device), DeviceNames());
    }
    options.row = *row;
    if (options.command == Command::Ports) {
        return {};
    }
    if (options.command != Command::Load && raw.ports.size() > 1) {
        return Say(text::kOnePort, english);
    }
    for (const std::string& given : raw.ports) {
        const auto path = ResolvePort(given);
        if (!path) {
            return Say(text::kUnknownPort, english).arg(QString::fromStdString(given));
        }
        if (std::find(options.portPaths.begin(), options.portPaths.end(), *path) != options.portPaths.end()) {
            return Say(text::kPortTwice, english).arg(QString::fromStdString(given));
        }
        options.portPaths.push_back(*path);
    }
    if ((options.command == Command::Readout || options.command == Command::Verify || options.verify) &&
        options.row != kRowPic32) {
        return Say(text::kPic32Only, english).arg(QString::fromUtf16(kDeviceRowNames[kRowPic32]));
    }
    if (options.count != 0 && !options.watch) {
        return Say(text::kCountNeedsWatch, english);
    }
    if (options.command == Command::Info) {
        return {};
    }
    const QFileInfo file(QString::fromStdString(raw.file));
    options.file = file.absoluteFilePath();
    if (options.command == Command::Readout) {
        if (!file.absoluteDir().exists()) {
            return Say(text::kNoFolder, english).arg(file.absolutePath());
        }
        if (ExistsButNotRegular(file)) {
            return Say(text::kNotRegularFile, english).arg(options.file);
        }
        if (!FolderWritable(file.absolutePath())) {
            return Say(text::kFolderNotWritable, english).arg(file.absolutePath());
        }
        return {};
    }
    // Checked before the file is opened: opening a FIFO would wait for a writer.
    if (ExistsButNotRegular(file)) {
        return Say(text::kNotRegularFile, english).arg(options.file);
    }
    QFile probe(options.file);
    if (!probe.open(QIODevice::ReadOnly)) {
        return Say(corlette::text::kFileCannotBeOpened, english).trimmed() + u' ' + options.file;
    }
    options.fileSize = probe.size();
    if (options.fileSize == 0) {
        return Say(text::kFileEmpty, english).arg(options.file);
    }
    if (options.row == kRowPic32 && options.fileSize % static_cast<qint64>(kBlockSize) != 0) {
        return Say(text::kFileNotBlocks, english).arg(options.file).arg(options.fileSize);
    }
    return {};
}

/// The report is written through a temporary file beside it and renamed over the path: the folder must take
/// new files and the path must not be a folder or a special file.
QString CheckReportPath(const Options& options)
{
    if (options.reportPath.isEmpty()) {
        return {};
    }
    const QFileInfo report(options.reportPath);
    if (report.isDir()) {
        return Say(text::kReportIsFolder, options.english).arg(options.reportPath);
    }
    if (!report.absoluteDir().exists()) {
        return Say(text::kNoFolder, options.english).arg(report.absolutePath());
    }
    if (ExistsButNotRegular(report)) {
        return Say(text::kNotRegularFile, options.english).arg(options.reportPath);
    }
    if (!FolderWritable(report.absolutePath())) {
        return Say(text::kFolderNotWritable, options.english).arg(report.absolutePath());
    }
    return {};
}

}  // namespace

bool EnglishByEnvironment()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return std::string(value).rfind("de", 0) != 0;
        }
    }
    return true;
}

QString CommandName(Command command)
{
    switch (command) {
        case Command::Ports:
            return QStringLiteral("ports");
        case Command::Info:
            return QStringLiteral("info");
        case Command::Load:
            return QStringLiteral("load");
        case Command::Readout:
            return QStringLiteral("readout");
        case Command::Verify:
            return QStringLiteral("verify");
    }
    return {};
}

ParseOutcome ParseCommandLine(int argc, char** argv)
{
    CLI::App app{
        "corlette-cli: loads, reads out and verifies firmware through a device's serial bootloader, "
        "on one port or on several at once.",
        "corlette-cli"};
    app.set_version_flag("--version", QV_VERSION, "Print the version and exit");
    app.require_subcommand(1);
    app.footer(kFooter);
    Raw raw;

    std::vector<CLI::Option*> waitOptions;
    auto addCommon = [&raw, &waitOptions](CLI::App* command) {
        auto* port =
            command->add_option("--port", raw.ports,
                                "Serial port: a device path (/dev/ttyUSB0) or the name the port list "
                                "shows (ttyUSB0)");
        port->required();
        command->add_option("--device", raw.device,
                            "Device row 0-3 or its name as the device list shows it (default 0: Alderon 6)");
        waitOptions.push_back(
            command->add_option("--wait", raw.wait, "Seconds to wait for a device to switch on (default 60)")
                ->check(CLI::Range(1, 86400)));
        command->add_option("--lang", raw.lang, "Language of the texts: de or en")
            ->check(CLI::IsMember({"de", "en"}));
    };

    auto* ports = app.add_subcommand("ports", "List the serial ports, one a line");
    auto* info = app.add_subcommand("info", "Show a device's identification and firmware state");
    addCommon(info);
    auto* load = app.add_subcommand("load", "Load a firmware file into devices");
    load->add_option("FILE", raw.file, "Firmware file (.spic32 for row 0, .sx for rows 1-3)")->required();
    addCommon(load);
    load->add_flag("--force", raw.force, "Load a file the compatibility test refuses");
    load->add_flag("--verify", raw.verify, "Have the device compare its flash with the file after the load");
    load->add_flag("--watch", raw.watch,
                   "Production station: after each device, wait for the next one; stop with Ctrl+C");
    load->add_option("--count", raw.count, "With --watch: stop after this many loads in all")
        ->check(CLI::Range(1, 1000000));
    load->add_option("--report", raw.report, "Write a JSON report of every device to this file");
    load->add_flag("--quiet", raw.quiet, "No progress, only the result lines");
    auto* readout = app.add_subcommand("readout", "Read the firmware in flash into a file");
    readout->add_option("FILE", raw.file, "Target file (replaced only when the readout is complete)")
        ->required();
    addCommon(readout);
    auto* verify = app.add_subcommand("verify", "Have the device compare a file with its flash");
    verify->add_option("FILE", raw.file, "Firmware file")->required();
    addCommon(verify);

    ParseOutcome outcome;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = app.exit(error, out, err);
        outcome.out = out.str();
        outcome.err = err.str();
        outcome.exitCode = code == 0 ? 0 : 2;
        return outcome;
    }

    Options options;
    if (*ports) {
        options.command = Command::Ports;
    } else if (*info) {
        options.command = Command::Info;
    } else if (*load) {
        options.command = Command::Load;
    } else if (*readout) {
        options.command = Command::Readout;
    } else {
        options.command = Command::Verify;
    }
    options.english = raw.lang.empty() ? EnglishByEnvironment() : raw.lang == "en";
    options.wait = std::chrono::seconds(raw.wait);
    options.waitGiven = std::any_of(waitOptions.begin(), waitOptions.end(),
                                    [](const CLI::Option* option) { return option->count() > 0; });
    options.force = raw.force;
    options.verify = raw.verify;
    options.watch = raw.watch;
    options.count = raw.count;
    options.reportPath =
        raw.report.empty() ? QString() : QFileInfo(QString::fromStdString(raw.report)).absoluteFilePath();
    options.quiet = raw.quiet;

    if (const QString problem = CheckInput(options, raw); !problem.isEmpty()) {
        outcome.exitCode = 2;
        outcome.err = Failure(problem);
        return outcome;
    }
    if (const QString problem = CheckReportPath(options); !problem.isEmpty()) {
        outcome.exitCode = 2;
        outcome.err = Failure(problem);
        return outcome;
    }
    outcome.options = std::move(options);
    return outcome;
}

}  // namespace corlette::cli
