#include "larkspan/cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <vector>

#include "larkspan/cli/shell_texts.h"
#include "platform/help_switch.h"
#include "qv_version.h"

namespace larkspan::cli {

namespace {

void addCommonOptions(CLI::App& command, CliOptions& options)
{
    command
        .add_option("FILE", options.file,
                    "file to upload, or download target ({host} and {port} are replaced)")
        ->type_name("")
        ->required();
    auto* host = command.add_option("--host", options.host, "device address")->type_name("HOST[:PORT]");
    auto* hosts = command.add_option("--hosts", options.hostsFile, "inventory: one device a line")
                      ->type_name("INVENTORY");
    host->excludes(hosts);
    command.add_option("--port", options.port, "port of devices named without one")
        ->type_name("N")
        ->check(CLI::Range(1, 65535));
    command.add_option("--login", options.login, "login of devices named without one")->type_name("NAME");
    command
        .add_option("--password-file", options.passwordFile, "file or pipe whose first line is the password")
        ->type_name("PATH");
    command.add_option("--jobs", options.jobs, "devices served at once (default 4)")
        ->type_name("N")
        ->check(CLI::Range(1, 256));
    command.add_option("--report", options.reportFile, "write a JSON report to this file")
        ->type_name("REPORT.json");
    command.add_option("--lang", options.lang, "language of the messages (default: the locale's)")
        ->type_name("de|en")
        ->check(CLI::IsMember({"de", "en"}));
    command.add_flag("--quiet", options.quiet, "print only failures and the summary");
}

}  // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv)
{
    CliOptions options;
    CLI::App app("Updates networked Quorvane devices, one or a whole fleet.", "larkspan-cli");
    app.set_version_flag("--version", std::string("larkspan-cli ") + QV_VERSION);
    app.footer(kHelpFooter);
    app.require_subcommand(1, 1);
    CLI::App* upload = app.add_subcommand("upload", "send a firmware, web-page or configuration file");
    CLI::App* download = app.add_subcommand("download", "save the device's configuration into a file");
    addCommonOptions(*upload, options);
    addCommonOptions(*download, options);
    const std::vector<const char*> arguments = platform::WithSystemHelpSwitch(argc, argv);
    try {
        app.parse(static_cast<int>(arguments.size()), arguments.data());
    } catch (const CLI::Success& e) {  // --help or --version
        app.exit(e, std::cout, std::cerr);
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& e) {
        app.exit(e, std::cout, std::cerr);
        return {std::nullopt, 2};
    }
    options.command = download->parsed() ? Command::Download : Command::Upload;
    return {options, 0};
}

}  // namespace larkspan::cli
