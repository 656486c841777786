#pragma once

#include <optional>
#include <string>

namespace larkspan::cli {

enum class Command { Upload, Download };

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
};

/// The options, or the exit code of a run that ends here (help and version: 0, usage error: 2) after
/// CLI11 has printed what it has to say.
struct ParsedCommandLine {
    std::optional<CliOptions> options;
    int exitCode = 0;
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace larkspan::cli
