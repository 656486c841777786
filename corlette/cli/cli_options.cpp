/*
 * Turns the command line into checked Options, or into the text and exit code the program should
 * end with. The parser fills a Raw, ParseCommandLine copies it into Options, and CheckInput and
 * CheckReportPath then test these against the ports and files that are really there. The order
 * matters: language and waiting time are set before the checks, which use both. Firmware from
 * standard input or a named pipe is copied to a temporary file on the way; a failed check removes
 * it, while after success it stays on disk, named in streamCopy, until RemoveStreamCopy is called.
 */
#include "corlette/cli/cli_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <iterator>
#include <sstream>

#include "corlette/cli/cli_texts.h"
#include "corlette/cli/device_texts.h"
#include "corlette/cli/path_checks.h"
#include "corlette/cli/port_listing.h"
#include "corlette/cli/port_names.h"
#include "corlette/cli/run_texts.h"
#include "corlette/cli/shell_texts.h"
#include "corlette/cli/text_parsing.h"
#include "corlette/engine/device_rows.h"
#include "corlette/engine/vocabulary.h"
#include "corlette/transfer/firmware_file.h"
#include "platform/console/command_line_messages.h"
#include "platform/console/help_switch.h"
#include "platform/serial/port_enumeration.h"
#include "platform/files/readable_file.h"
#include "platform/files/file_access.h"
#include "platform/files/stream_input.h"
#include "platform/text/text.h"
#include "qv_version.h"

namespace corlette::cli {

namespace {

// The values as the parser writes them; a default here is what holds when the option is not given.
// The parser keeps references to these fields, so the object must live until the parse is over.
struct Raw {
    std::string file;
    std::vector<std::string> ports;
    std::string device = "0";
    int wait = 60;
    bool force = false;
    bool verify = false;
    bool watch = false;
    // 0 means not given, since the option itself accepts 1 and up.
    int count = 0;
    std::string report;
    // Empty means that the environment chooses the language.
    std::string lang;
    bool quiet = false;
    bool json = false;
    int verbose = 0;
    bool dryRun = false;
    bool reset = false;
    std::string log;
};

// Puts a message into the form of a line for standard error: UTF-8, with the program's name in
// front.
std::string Failure(std::u16string_view message)
{
    return "corlette-cli: " + platform::Utf16ToUtf8(message) + "\n";
}

std::u16string Path16(const std::string& path)
{
    return platform::Utf8ToUtf16(path);
}

// Takes a row number or a row's name, spaces around it and upper or lower case ignored. A whole
// number is never tried as a name: " 2 " gives row 2, while -1 or a number past the last row gives
// nothing.
std::optional<int> DeviceRow(const std::string& given)
{
    const std::u16string wanted = Trimmed(platform::Utf8ToUtf16(given));
    if (const std::optional<int> number = platform::WholeNumber(wanted)) {
        return *number >= 0 && *number < kDeviceRowCount ? number : std::nullopt;
    }
    for (int row = 0; row < kDeviceRowCount; ++row) {
        if (EqualIgnoringCase(kDeviceRowNames[row], wanted)) {
            return row;
        }
    }
    return std::nullopt;
}

std::u16string DeviceNames()
{
    return Joined(std::vector<std::u16string>(std::begin(kDeviceRowNames), std::end(kDeviceRowNames)), u", ");
}

/// Whether the file opens for reading, and its size then.
std::optional<std::int64_t> ReadableSize(const std::string& path)
{
    platform::ReadableFile file;
    if (file.Open(path) != platform::FileError::None) {
        return std::nullopt;
    }
    return file.Size();
}

/// A port that is not there, and the ports that are.
std::u16string MissingPortText(const std::string& given, bool english)
{
    const std::vector<std::u16string> present = PresentPortNames();
    // With no port present there is no list to show, so that case has a text of its own.
    if (present.empty()) {
        return platform::FormatText(text::kUnknownPortNoneThere.In(english), {platform::Utf8ToUtf16(given)});
    }
    return platform::FormatText(text::kUnknownPort.In(english),
                                {platform::Utf8ToUtf16(given), Joined(present, u", ")});
}

/// Standard input ("-") or a named pipe read to its end into a file of its own, which the transfer reads as
/// it would read the file; an error message, or empty.
std::u16string CopyStream(Options& options, const std::string& given)
{
    using platform::FormatText;
    // The seconds of --wait also limit the reading of the stream, so options.wait must be set
    // before this call.
    const platform::StreamContents contents = platform::ReadWholeStream(
        given, kFirmwareFileCap, std::chrono::duration_cast<std::chrono::milliseconds>(options.wait));
    if (contents.timedOut) {
        return FormatText(text::kStreamQuiet.In(options.english),
                          {platform::NumberText(static_cast<long long>(options.wait.count()))});
    }
    if (contents.error == platform::FileError::TooLarge) {
        return FormatText(text::kStreamTooLarge.In(options.english),
                          {platform::NumberText(static_cast<long long>(kFirmwareFileCap >> 20))});
    }
    if (contents.error != platform::FileError::None) {
        return FormatText(text::kStreamUnreadable.In(options.english),
                          {platform::Utf8ToUtf16(platform::ToString(contents.error))});
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        return std::u16string(text::kStreamNotKept.In(options.english));
    }
    // The copy gets the extension that belongs to the device row, so options.row must be set by
    // now.
    static const char* const kExtension[] = {".spic32", ".sx"};
    // The random number makes it unlikely that two runs at the same time choose the same name. The
    // name is taken as UTF-8 and its bytes are copied into a plain string, the form the other
    // paths here have.
    const std::u8string name = (folder / ("corlette-cli-input-" + std::to_string(std::random_device{}()) +
                                          kExtension[options.row == kRowPic32 ? 0 : 1]))
                                   .u8string();
    const std::string path(name.begin(), name.end());
    if (platform::WriteWholeFile(path, contents.bytes) != platform::FileError::None) {
        return std::u16string(text::kStreamNotKept.In(options.english));
    }
    // Set only once the copy is written. streamCopy marks the file as one to delete later, and
    // file now points to it, so the checks that follow treat it like any file named on the command
    // line.
    options.streamCopy = path;
    options.file = path;
    return {};
}

/// Checks what the command works on; an error message, or empty.
std::u16string CheckInput(Options& options, const Raw& raw)
{
    using platform::FormatText;
    const bool english = options.english;
    // The row comes first because the checks on the command and the file, and the extension of a
    // stream's copy, depend on it. The ports command has no --device, so its default of 0 is
    // looked up here.
    const auto row = DeviceRow(raw.device);
    if (!row) {
        return FormatText(text::kUnknownDevice.In(english),
                          {platform::Utf8ToUtf16(raw.device), DeviceNames()});
    }
    options.row = *row;
    if (options.command == Command::Ports) {
        return {};
    }
    // Only a load can run on several devices at once.
    if (options.command != Command::Load && raw.ports.size() > 1) {
        return std::u16string(text::kOnePort.In(english));
    }
    for (const std::string& given : raw.ports) {
        // No value here means that the text is not taken as a USB serial number, and ResolvePort
        // tries it instead. A value without a path brings its own message, which says more than
        // that the port is missing.
        const std::optional<UsbSerialPort> bySerial = PortByUsbSerial(given, english);
        if (bySerial && !bySerial->path) {
            return bySerial->problem;
        }
        std::optional<std::string> path = bySerial ? bySerial->path : ResolvePort(given);
        // A one-shot command needs its port now; only a station waits for an adapter to be plugged in.
        if (path && !options.watch && !platform::SerialDeviceExists(*path)) {
            path.reset();
        }
        // A station may start before its adapter is plugged in, so a name that leads to no port
        // yet becomes the path to wait for.
        if (!path && options.watch) {
            path = AwaitedPort(given);
        }
        if (!path) {
            return MissingPortText(given, english);
        }
        // Compared after resolving, so one port given in two ways, by its name and by its USB
        // serial number, is caught as well. The message shows the second spelling as it was typed.
        if (std::find(options.portPaths.begin(), options.portPaths.end(), *path) != options.portPaths.end()) {
            return FormatText(text::kPortTwice.In(english), {platform::Utf8ToUtf16(given)});
        }
        options.portPaths.push_back(*path);
    }
    // Three ways lead to reading or comparing flash: the readout command, the verify command and
    // load with --verify. All of them need row kRowPic32.
    if ((options.command == Command::Readout || options.command == Command::Verify || options.verify) &&
        options.row != kRowPic32) {
        return FormatText(text::kPic32Only.In(english), {kDeviceRowNames[kRowPic32]});
    }
    if (options.count != 0 && !options.watch) {
        return std::u16string(text::kCountNeedsWatch.In(english));
    }
    if (options.command == Command::Info) {
        return {};
    }
    // fileGiven keeps what was typed for the messages, file is what gets opened. For "-" the path
    // made here is only a placeholder that CopyStream replaces.
    options.fileGiven = raw.file;
    options.file = AbsolutePath(raw.file);
    const std::string folder = FolderOf(options.file);
    // A readout writes its file, so the target need not exist yet; what counts is a folder that
    // takes new files and a path that is not a special file. The checks below are for files that
    // are read.
    if (options.command == Command::Readout) {
        if (!IsFolder(folder)) {
            return FormatText(text::kNoFolder.In(english), {Path16(folder)});
        }
        if (ExistsButNotRegular(options.file)) {
            return FormatText(text::kNotRegularFile.In(english), {Path16(options.file)});
        }
        if (!FolderWritable(folder)) {
            return FormatText(text::kFolderNotWritable.In(english), {Path16(folder)});
        }
        return {};
    }
    // Standard input or a named pipe (or "<(...)") is read to its end now, before any device is touched.
    if (raw.file == "-" || platform::IsNamedPipe(options.file)) {
        // "-" is passed on as typed, because its absolute path would name a file in the current
        // folder; a pipe goes by its absolute path.
        if (const std::u16string problem = CopyStream(options, raw.file == "-" ? raw.file : options.file);
            !problem.empty()) {
            return problem;
        }
    }
    // Messages name the file as given: standard input, or the pipe, not the copy taken of it.
    const std::string given = options.streamCopy.empty() ? options.file : options.fileGiven;
    // Checked before the file is opened: opening a device could wait, or never end.
    if (ExistsButNotRegular(options.file)) {
        return FormatText(text::kNotRegularFile.In(english), {Path16(options.file)});
    }
    const std::optional<std::int64_t> size = ReadableSize(options.file);
    if (!size) {
        return Trimmed(std::u16string(corlette::text::kFileCannotBeOpened.In(english))) + u' ' + Path16(given);
    }
    options.fileSize = *size;
    // Zero needs its own test: it would pass the check for whole blocks below, as 0 leaves no
    // remainder.
    if (options.fileSize == 0) {
        return FormatText(text::kFileEmpty.In(english), {Path16(given)});
    }
    if (options.fileSize > static_cast<std::int64_t>(kFirmwareFileCap)) {
        // The load would refuse it only once the device has been woken and asked: refused here instead, with
        // the text of the box the load or the comparison would show.
        const Bilingual& lengthBox = options.command == Command::Verify
                                         ? corlette::text::kCompareInvalidLength
                                         : corlette::text::kLoadLengthError;
        return OneLine(std::u16string(lengthBox.In(english)) + u' ' + Path16(given));
    }
    // Only row kRowPic32 asks for whole blocks; a single byte too many or too few is refused here,
    // before a device is touched.
    if (options.row == kRowPic32 && options.fileSize % static_cast<std::int64_t>(kBlockSize) != 0) {
        return FormatText(
            std::u16string(text::kFileNotBlocks.In(english)),
            {Path16(given), platform::NumberText(static_cast<long long>(options.fileSize))});
    }
    return {};
}

/// The report is written through a temporary file beside it and renamed over the path: the folder must take
/// new files and the path must not be a folder or a special file.
std::u16string CheckReportPath(const Options& options)
{
    using platform::FormatText;
    // No path means that no report was asked for.
    if (options.reportPath.empty()) {
        return {};
    }
    const std::string folder = FolderOf(options.reportPath);
    // Asked before ExistsButNotRegular, so that a folder gets the message that names it as one.
    if (IsFolder(options.reportPath)) {
        return FormatText(text::kReportIsFolder.In(options.english), {Path16(options.reportPath)});
    }
    if (!IsFolder(folder)) {
        return FormatText(text::kNoFolder.In(options.english), {Path16(folder)});
    }
    if (ExistsButNotRegular(options.reportPath)) {
        return FormatText(text::kNotRegularFile.In(options.english), {Path16(options.reportPath)});
    }
    if (!FolderWritable(folder)) {
        return FormatText(text::kFolderNotWritable.In(options.english), {Path16(folder)});
    }
    return {};
}

}  // namespace

// Deletes the copy CopyStream made and does nothing when there is none. A second call does no
// harm, since removing a missing file is no error and other errors are ignored. streamCopy holds
// UTF-8, so the path is built from a u8string and not from the narrow string.
void RemoveStreamCopy(const Options& options)
{
    if (!options.streamCopy.empty()) {
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(std::u8string(options.streamCopy.begin(), options.streamCopy.end())),
                                ignored);
    }
}

// The first variable that is set and not empty decides, in the order POSIX gives them.
// LC_ALL=de_DE.UTF-8 means German whatever LANG says; an empty LC_ALL with LANG=de_AT also means
// German. Any other value, such as fr_FR or C, and no value at all mean English.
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

// The names match the subcommands ParseCommandLine registers. There is no default case, so a
// compiler that checks switches over enums can point out a command added without a name; the last
// return is for values outside the enum.
std::u16string CommandName(Command command)
{
    switch (command) {
        case Command::Ports:
            return u"ports";
        case Command::Info:
            return u"info";
        case Command::Load:
            return u"load";
        case Command::Readout:
            return u"readout";
        case Command::Verify:
            return u"verify";
    }
    return {};
}

// There are two ways out: checked options, assigned at the very end, or text with an exit code.
// Help and version requests take the second way too, as CLI11 throws them as parse errors. A
// command line that parses but fails a check ends with exit code 2.
ParseOutcome ParseCommandLine(int argc, char** argv)
{
    CLI::App app{
        "corlette-cli: loads, reads out and verifies firmware through a device's serial bootloader, "
        "on one port or on several at once.",
        "corlette-cli"};
    app.set_version_flag("-V,--version", std::string("corlette-cli ") + QV_VERSION, "Print the version and exit");
    // Exactly one subcommand is accepted. That is why all of them can share one Raw, and why the
    // last else below can only be verify.
    app.require_subcommand(1);
    app.footer(kHelpFooter);
    Raw raw;

    // Holds the --wait of each subcommand that has one. The number alone cannot tell a typed 60
    // from the default of 60, so the options are asked later whether they occurred.
    std::vector<CLI::Option*> waitOptions;
    auto addCommon = [&raw, &waitOptions](CLI::App* command) {
        auto* port = command->add_option("-p,--port", raw.ports, kPortOptionHelp);
        port->required();
        command->add_option("-d,--device", raw.device,
                            "Device row 0-3 or its name as the device list shows it (default 0: Alderon 6)");
        // From one second to one day; 0 is refused by the parser.
        waitOptions.push_back(
            command->add_option("--wait", raw.wait, "Seconds to wait for a device to switch on (default 60)")
                ->check(CLI::Range(1, 86400)));
        command->add_option("--lang", raw.lang, "Language of the texts: de or en")
            ->check(CLI::IsMember({"de", "en"}));
        command->add_option("--report", raw.report, "Write a JSON report of every device to this file");
        command->add_flag("-q,--quiet", raw.quiet, "No progress, only failures and the summary");
        // A flag bound to an int counts how often it is given: -v makes 1, -vv makes 2.
        command->add_flag("-v,--verbose", raw.verbose,
                          "Trace the conversation with the device on standard error; -vv: with its bytes");
    };
    auto addReset = [&raw](CLI::App* command) {
        command->add_flag("--reset", raw.reset, "Reset the device afterwards, so that it starts its firmware");
    };

    auto* ports = app.add_subcommand("ports", "List the serial ports and what identifies them, one a line");
    // Gets none of the common options, so that --port is not required here; its language comes
    // from the environment.
    ports->add_flag("--json", raw.json, "The list as JSON, for scripts");
    auto* info = app.add_subcommand("info", "Show a device's identification and firmware state");
    addCommon(info);
    auto* load = app.add_subcommand("load", "Load a firmware file into devices");
    load->add_option("FILE", raw.file, "Firmware file (.spic32 for row 0, .sx for rows 1-3; - reads standard input)")->required();
    addCommon(load);
    load->add_flag("--force", raw.force, "Load a file the compatibility test refuses");
    load->add_flag("--verify", raw.verify, "Have the device compare its flash with the file after the load");
    load->add_flag("--watch", raw.watch,
                   "Production station: after each device, wait for the next one; stop with Ctrl+C");
    load->add_option("--count", raw.count, "With --watch: stop after this many loads in all")
        ->check(CLI::Range(1, 1000000));
    load->add_flag("--dry-run", raw.dryRun,
                   "Find the device, show its identification and test the file; write nothing");
    load->add_option("--log", raw.log, "With --watch: append one JSON line per board to this file");
    addReset(load);
    auto* readout = app.add_subcommand("readout", "Read the firmware in flash into a file");
    readout->add_option("FILE", raw.file, "Target file (replaced only when the readout is complete)")
        ->required();
    addCommon(readout);
    addReset(readout);
    auto* verify = app.add_subcommand("verify", "Have the device compare a file with its flash");
    verify->add_option("FILE", raw.file, "Firmware file (- reads standard input)")->required();
    addCommon(verify);
    addReset(verify);

    ParseOutcome outcome;
    // The parse and the language lookup after a failed parse both work on this list, so that they
    // see the same arguments.
    const std::vector<const char*> arguments = platform::WithSystemHelpSwitch(argc, argv);
    try {
        app.parse(static_cast<int>(arguments.size()), arguments.data());
    } catch (const CLI::ParseError& error) {
        // A failed parse may end before raw.lang is filled, so the language is looked up in the
        // arguments themselves, with the environment as the fallback.
        const platform::Language byEnvironment =
            EnglishByEnvironment() ? platform::Language::English : platform::Language::German;
        platform::CommandLineEnd end = platform::EndOfParse(
            app, error,
            platform::LanguageOfArguments(static_cast<int>(arguments.size()), arguments.data(), byEnvironment));
        outcome.out = std::move(end.out);
        outcome.err = std::move(end.err);
        outcome.exitCode = end.exitCode;
        return outcome;
    }

    Options options;
    // A subcommand converts to true when it occurred on the command line.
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
    // Set before any check runs, because the messages of the checks are chosen by it.
    options.english = raw.lang.empty() ? EnglishByEnvironment() : raw.lang == "en";
    options.wait = std::chrono::seconds(raw.wait);
    // True for a typed --wait 60 as well, although the value equals the default.
    options.waitGiven = std::any_of(waitOptions.begin(), waitOptions.end(),
                                    [](const CLI::Option* option) { return option->count() > 0; });
    options.force = raw.force;
    options.verify = raw.verify;
    options.watch = raw.watch;
    options.count = raw.count;
    // An empty path stays empty, because that stands for no report; the log path below follows the
    // same rule.
    options.reportPath = raw.report.empty() ? std::string() : AbsolutePath(raw.report);
    options.quiet = raw.quiet;
    options.json = raw.json;
    options.verbosity = raw.verbose;
    options.dryRun = raw.dryRun;
    options.reset = raw.reset;
    options.logPath = raw.log.empty() ? std::string() : AbsolutePath(raw.log);
    // These clashes show in the options alone, so they are refused before CheckInput, which may
    // first read a stream to its end. No copy exists yet, so there is none to remove.
    if ((!options.logPath.empty() && !options.watch) || (options.dryRun && options.watch)) {
        outcome.exitCode = 2;
        outcome.err = Failure((options.dryRun ? text::kDryRunNoWatch : text::kLogNeedsWatch).In(options.english));
        return outcome;
    }

    if (const std::u16string problem = CheckInput(options, raw); !problem.empty()) {
        // CheckInput can fail after it has taken the copy, for instance when the stream's length
        // is not a whole number of blocks.
        RemoveStreamCopy(options);
        outcome.exitCode = 2;
        outcome.err = Failure(problem);
        return outcome;
    }
    // Runs last, so a copy of the stream may exist by now and has to go when the report's path is
    // refused.
    if (const std::u16string problem = CheckReportPath(options); !problem.empty()) {
        RemoveStreamCopy(options);
        outcome.exitCode = 2;
        outcome.err = Failure(problem);
        return outcome;
    }
    outcome.options = std::move(options);
    return outcome;
}

}  // namespace corlette::cli
