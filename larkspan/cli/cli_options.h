#pragma once

#include <optional>
#include <string>
#include <vector>

namespace larkspan::cli {

enum class Command { Upload, Download, MergeReports };

/// A slice of an inventory: every `count`-th device from the `index`-th (1-based).
struct Shard {
    int index = 1;
    int count = 1;
};

/// What the command line asked for, before any of it is checked against files or settings.
struct CliOptions {
    Command command = Command::Upload;
    std::string file;
    std::optional<std::string> host;  ///< HOST[:PORT]
    std::optional<int> port;
    std::optional<std::string> login;
    std::optional<std::string> passwordFile;
    std::optional<std::string> hostsFile;
    int jobs = 4;
    std::optional<std::string> reportFile;
    std::string lang;  ///< "de", "en" or empty
    bool quiet = false;
    /// -v (given more than once: -vv): the exchanges' diagnostic lines on standard error.
    int verbosity = 0;
    /// Connect and log in only: no mode request, nothing changes on a device.
    bool dryRun = false;
    std::optional<Shard> shard;
    /// merge-reports: the shards' reports and the joined one.
    std::vector<std::string> mergeInputs;
    std::string mergeOutput;
};

/// The options, or the exit code of a run that ends here (help and version: 0, usage error: 2) after
/// what the parser had to say is printed.
struct ParsedCommandLine {
    std::optional<CliOptions> options;
    int exitCode = 0;
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

/// "K/N" with 1 <= K <= N; nothing when the text is not of that form.
std::optional<Shard> parseShard(const std::string& text);

}  // namespace larkspan::cli
