#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corlette::cli {

enum class Command { Ports, Info, Load, Readout, Verify };

/// A command line after parsing and checking: every file and port exists, the row is known. Paths are UTF-8.
struct Options {
    Command command = Command::Ports;
    std::string file;                    ///< absolute path (load, verify: the image; readout: the target)
    std::int64_t fileSize = 0;           ///< load and verify
    std::vector<std::string> portPaths;  ///< device paths, in the order given
    int row = 0;
    std::chrono::seconds wait{60};
    bool waitGiven = false;
    bool force = false;
    bool verify = false;
    bool watch = false;
    int count = 0;  ///< 0: no limit
    std::string reportPath;
    bool english = true;
    bool quiet = false;
    bool json = false;  ///< ports: the listing as JSON
    int verbosity = 0;  ///< -v: the conversation with the device on standard error; -vv: with its bytes
    bool dryRun = false;  ///< load: find and identify the device and test the file, write nothing
    bool reset = false;   ///< reset the device after the command, so that it starts its firmware
    std::string logPath;  ///< station: one JSON line per board
    std::string fileGiven;   ///< the file as given ("-": standard input)
    std::string streamCopy;  ///< the copy of standard input or a pipe the command works from; removed at the end
};

/// Removes the copy of a stream the options refer to.
void RemoveStreamCopy(const Options& options);

/// The outcome of reading the command line: options to run, or an exit code and what to print.
struct ParseOutcome {
    std::optional<Options> options;
    int exitCode = 0;
    std::string out;  ///< for standard output (help, version), UTF-8
    std::string err;  ///< for standard error (usage and input errors), UTF-8
};

/// Reads and checks the command line; nothing is opened but the files' metadata and the port list.
ParseOutcome ParseCommandLine(int argc, char** argv);

/// English unless the environment's locale is German; the default of `--lang`.
bool EnglishByEnvironment();

/// Name of a command as typed ("load").
std::u16string CommandName(Command command);

}  // namespace corlette::cli
