/*
 * Turns the command line into a CliOptions value or an exit code, using CLI11. Both subcommands
 * bind the same options to one shared CliOptions, and exactly one of them must be given. CLI11
 * fills the fields during the parse; which subcommand ran is recorded afterwards. Help, version
 * and usage errors arrive as exceptions and end in a result without options.
 */
#include "larkspan/cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace larkspan::cli {

namespace {

constexpr const char* kFooter = R"(Examples:
  larkspan-cli upload firmware.spic32 --host 192.168.1.20
  larkspan-cli download backup.qvconf --host 192.168.1.20:9999 --login qv410
  larkspan-cli upload firmware.spic32 --host '[fd00::20]:9999' --password-file <(pass show larkspan)
  larkspan-cli upload firmware.spic32 --hosts devices.txt --jobs 8 --report run.json
  larkspan-cli download 'backup-{host}-{port}.qvconf' --hosts devices.txt

The kind of upload follows the file name: *.spic32 firmware, MPFSImg2*.bin web pages, *.qvconf configuration.
The device: --host or --hosts, else IP_ADDR of Larkspan.ini in the current folder; there is no built-in one.
Port and login default to Larkspan.ini (never written), else port 9999, login qv410.
HOST is a name, an IPv4 address or an IPv6 address: [::1]:9999 with a port, ::1 alone without one.
Password: the first line of --password-file (a file or a pipe), else $LARKSPAN_PASSWORD, else asked without
echo on a terminal.
Inventory: one device a line, HOST[:PORT] [LOGIN]; blank lines and lines starting with # are skipped.
Progress goes to standard error: live on a terminal, else one line per device every few seconds.
Exit codes: 0 every device ok, 1 a device failed, 2 usage or input error (nothing sent), 130 Ctrl+C.)";

// CLI11 keeps references to the fields of `options`, so the object must outlive the parse. Options
// that are not given leave their field alone: the optionals stay empty and jobs stays 4.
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
    // Holds in both directions: --host together with --hosts is a parse error, whichever comes
    // first.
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
    // Without this option lang stays empty, which chooseLanguage takes as a request to look at the
    // locale.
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
    app.footer(kFooter);
    // Minimum and maximum are both 1, so naming no subcommand fails as a usage error.
    app.require_subcommand(1, 1);
    CLI::App* upload = app.add_subcommand("upload", "send a firmware, web-page or configuration file");
    CLI::App* download = app.add_subcommand("download", "save the device's configuration into a file");
    addCommonOptions(*upload, options);
    addCommonOptions(*download, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {  // --help or --version
        app.exit(e, std::cout, std::cerr);
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& e) {
        // Called for its printing; CLI11's own error number is dropped so that every usage error
        // gives the 2 promised in the footer.
        app.exit(e, std::cout, std::cerr);
        return {std::nullopt, 2};
    }
    // One subcommand is certain at this point, so if it was not download it was upload.
    options.command = download->parsed() ? Command::Download : Command::Upload;
    return {options, 0};
}

}  // namespace larkspan::cli
