#include "larkspan/cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <vector>

#include "larkspan/cli/cli_texts.h"
#include "larkspan/cli/run_texts.h"
#include "larkspan/cli/shell_texts.h"
#include "platform/console/command_line_messages.h"
#include "platform/console/help_switch.h"
#include "platform/text/text.h"
#include "qv_version.h"

namespace larkspan::cli {

namespace {

void addCommonOptions(CLI::App& command, CliOptions& options, std::string& shard)
{
    command
        .add_option("FILE", options.file,
                    "file to upload, or download target ({host} and {port} are replaced)")
        ->type_name("")
        ->required();
    auto* host = command.add_option("-H,--host", options.host, "device address")->type_name("HOST[:PORT]");
    auto* hosts = command.add_option("--hosts", options.hostsFile, "inventory: one device a line")
                      ->type_name("INVENTORY");
    host->excludes(hosts);
    command.add_option("--port", options.port, "port of devices named without one")
        ->type_name("N")
        ->check(CLI::Range(1, 65535));
    command.add_option("-l,--login", options.login, "login of devices named without one")->type_name("NAME");
    command
        .add_option("--password-file", options.passwordFile, "file or pipe whose first line is the password")
        ->type_name("PATH");
    command.add_option("-j,--jobs", options.jobs, "devices served at once (default 4)")
        ->type_name("N")
        ->check(CLI::Range(1, 256));
    command.add_option("--shard", shard, "take every N-th device of the inventory from the K-th")
        ->type_name("K/N")
        ->needs(hosts);
    command.add_flag("--dry-run", options.dryRun, "connect and log in to each device, change nothing");
    command.add_option("-r,--report", options.reportFile, "write a JSON report to this file")
        ->type_name("REPORT.json");
    command.add_option("--lang", options.lang, "language of the messages (default: the locale's)")
        ->type_name("de|en")
        ->check(CLI::IsMember({"de", "en"}));
    command.add_flag("-q,--quiet", options.quiet, "print only failures and the summary");
    command.add_flag("-v,--verbose", options.verbosity,
                     "trace the exchanges on standard error, with times; never the password");
}

void print(const std::string& text, FILE* stream)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

std::optional<Shard> parseShard(const std::string& text)
{
    const size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= text.size() || slash > 6 ||
        text.size() - slash - 1 > 6) {
        return std::nullopt;
    }
    Shard shard{0, 0};
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == slash) {
            continue;
        }
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        int& part = i < slash ? shard.index : shard.count;
        part = part * 10 + (text[i] - '0');
    }
    if (shard.index < 1 || shard.index > shard.count) {
        return std::nullopt;
    }
    return shard;
}

ParsedCommandLine parseCommandLine(int argc, const char* const* argv)
{
    CliOptions options;
    std::string shard;
    CLI::App app("Updates networked Quorvane devices, one or a whole fleet.", "larkspan-cli");
    app.set_version_flag("-V,--version", std::string("larkspan-cli ") + QV_VERSION);
    app.footer(kHelpFooter);
    app.require_subcommand(1, 1);
    CLI::App* upload = app.add_subcommand("upload", "send a firmware, web-page or configuration file");
    CLI::App* download = app.add_subcommand("download", "save the device's configuration into a file");
    CLI::App* merge = app.add_subcommand("merge-reports", "join the reports of the shards of a run into one");
    addCommonOptions(*upload, options, shard);
    addCommonOptions(*download, options, shard);
    merge->add_option("REPORT", options.mergeInputs, "a shard's report")->type_name("")->required();
    merge->add_option("-o,--output", options.mergeOutput, "the joined report")
        ->type_name("REPORT.json")
        ->required();
    merge->add_option("--lang", options.lang, "language of the messages (default: the locale's)")
        ->type_name("de|en")
        ->check(CLI::IsMember({"de", "en"}));
    merge->add_flag("-q,--quiet", options.quiet, "print only failures");
    const std::vector<const char*> arguments = platform::WithSystemHelpSwitch(argc, argv);
    try {
        app.parse(static_cast<int>(arguments.size()), arguments.data());
    } catch (const CLI::ParseError& e) {
        const platform::Language language = platform::LanguageOfArguments(
            static_cast<int>(arguments.size()), arguments.data(), run_text::platformLanguage(chooseLanguage({})));
        const platform::CommandLineEnd end = platform::EndOfParse(app, e, language);
        print(end.out, stdout);
        print(end.err, stderr);
        return {std::nullopt, end.exitCode};
    }
    options.command = download->parsed() ? Command::Download
                      : merge->parsed()  ? Command::MergeReports
                                         : Command::Upload;
    if (!shard.empty()) {
        options.shard = parseShard(shard);
        if (!options.shard) {
            const Language language = chooseLanguage(options.lang);
            const std::u16string problem = run_text::say(run_text::kShardForm, language, {platform::Utf8ToUtf16(shard)});
            print("larkspan-cli: " + platform::Utf16ToUtf8(problem) + "\n", stderr);
            return {std::nullopt, 2};
        }
    }
    return {options, 0};
}

}  // namespace larkspan::cli
