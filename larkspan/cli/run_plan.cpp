#include "larkspan/cli/run_plan.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "larkspan/cli/cli_texts.h"
#include "larkspan/cli/null_stream.h"
#include "larkspan/cli/run_texts.h"
#include "larkspan/cli/shell_texts.h"
#include "larkspan/engine/wire_frames.h"
#include "platform/files/file_access.h"
#include "platform/files/files.h"
#include "platform/files/path_text.h"
#include "platform/text/text.h"

namespace larkspan::cli {

namespace {

/// An inventory is a short list; anything larger is not one.
constexpr std::size_t kMaxInventoryBytes = 1024 * 1024;

namespace fs = std::filesystem;

// UTF-8 bytes as UTF-16, the form in which message arguments and the plan's paths are kept.
std::u16string q(std::string_view text)
{
    return platform::Utf8ToUtf16(text);
}

using platform::PathFromUtf16;
using platform::Utf16FromPath;

/// A text from an inventory line, the settings file or an option as a message quotes it: its control
/// characters (and bytes that are no UTF-8) made visible, so that none reaches the terminal raw.
std::u16string shown(std::string_view text)
{
    return platform::Utf8ToUtf16(platform::VisibleControlCharacters(text));
}

platform::PathKind kindOf(std::u16string_view path)
{
    return platform::KindOfPath(platform::Utf16ToUtf8(path));
}

/// '/' everywhere; Windows also takes '\'.
bool isSeparator(char16_t c)
{
    return c == u'/' || c == static_cast<char16_t>(fs::path::preferred_separator);
}

/// The length of the root ("/", "C:\") an absolute path starts with.
std::size_t rootLength(std::u16string_view path)
{
    return Utf16FromPath(PathFromUtf16(path).root_path()).size();
}

/// `path` from the current folder, without "." and ".." steps and doubled separators; a trailing separator
/// stays, so that a path meant as a folder still reads as one.
std::u16string absolutePath(std::u16string_view path)
{
    if (path.empty()) {
        return {};  // names no file, and no folder either
    }
    std::error_code error;
    fs::path absolute = fs::absolute(PathFromUtf16(path), error);
    if (error) {
        absolute = PathFromUtf16(path);
    }
    std::u16string clean = Utf16FromPath(absolute.lexically_normal());
    const bool folder = !path.empty() && isSeparator(path.back());
    const std::size_t root = std::max<std::size_t>(rootLength(clean), 1);
    while (clean.size() > root && isSeparator(clean.back())) {
        clean.pop_back();
    }
    if (folder && clean.size() > root) {
        clean += static_cast<char16_t>(fs::path::preferred_separator);
    }
    return clean;
}

/// The folder an absolute path lies in (a path with a trailing separator lies in itself).
std::u16string folderOf(std::u16string_view absolute)
{
    std::u16string folder(absolute);
    const auto separator = std::find_if(folder.rbegin(), folder.rend(), isSeparator);
    if (separator == folder.rend()) {
        return {};
    }
    // In "/a/b.txt" the last separator has index 2, which gives "/a". In "/b.txt" it has index 0,
    // and 0 + 1 equals the root length, so "/" is kept. In "/a/dir/" it has index 6, which gives
    // "/a/dir".
    const auto slash = static_cast<std::size_t>(folder.rend() - separator - 1);
    // a file in a root folder ("/", "C:\") lies in that root, separator included
    folder.resize(std::max(slash + 1 == rootLength(folder) ? slash + 1 : slash, std::size_t{1}));
    return folder;
}

// An answer other than Allowed counts as no; mayRead follows the same rule.
bool mayWrite(std::u16string_view path)
{
    return platform::MayWrite(platform::Utf16ToUtf8(path)) == platform::Access::Allowed;
}

bool mayRead(std::u16string_view path)
{
    return platform::MayRead(platform::Utf16ToUtf8(path)) == platform::Access::Allowed;
}

/// The folder of `path` (absolute) must exist and take new files; `path` itself, when it exists, must be a
/// file.
std::u16string problemWithTarget(const std::u16string& path, Language language)
{
    const std::u16string folder = folderOf(path);
    if (kindOf(folder) != platform::PathKind::Folder || !mayWrite(folder)) {
        return platform::FormatText(text::kFolderUnwritable.In(language), {folder});
    }
    const platform::PathKind kind = kindOf(path);
    if (kind != platform::PathKind::Missing && kind != platform::PathKind::RegularFile) {
        return platform::FormatText(text::kNotRegularFile.In(language), {path});
    }
    return {};
}

/// What is wrong with a HOST[:PORT] text, in the user's language.
std::u16string hostProblemText(const HostParse& parsed, Language language)
{
    const std::u16string detail = shown(parsed.detail);
    switch (parsed.problem) {
        case HostProblem::None:
        case HostProblem::Empty:
            return std::u16string(text::kHostEmpty.In(language));
        case HostProblem::TooLong:
            return std::u16string(text::kHostTooLong.In(language));
        case HostProblem::BadCharacter:
            return platform::FormatText(text::kHostBadCharacter.In(language), {detail});
        case HostProblem::NoPort:
            return std::u16string(text::kPortMissing.In(language));
        case HostProblem::PortNotNumber:
            return platform::FormatText(text::kPortNotNumber.In(language), {detail});
        case HostProblem::PortOutOfRange:
            return platform::FormatText(text::kPortOutOfRange.In(language), {detail});
        case HostProblem::UnclosedBracket:
            return std::u16string(text::kBracketUnclosed.In(language));
        case HostProblem::NotIpv6:
            return platform::FormatText(text::kNotIpv6.In(language), {detail});
        case HostProblem::TextAfterBracket:
            return platform::FormatText(text::kTextAfterBracket.In(language), {detail});
        case HostProblem::Quoted:
            return std::u16string(kQuotedHost.In(language));
    }
    return {};
}

std::u16string inventoryProblemText(const InventoryProblem& problem, Language language)
{
    switch (problem.kind) {
        case InventoryProblem::Kind::Host:
            return hostProblemText(problem.host, language);
        case InventoryProblem::Kind::Fields:
            return std::u16string(text::kInventoryFields.In(language));
        case InventoryProblem::Kind::Login:
            return platform::FormatText(text::kInventoryLogin.In(language), {shown(problem.device)});
        case InventoryProblem::Kind::Duplicate:
        case InventoryProblem::Kind::Empty:
            break;
    }
    return {};
}

// Holds either devices or a problem; the caller tests the problem for emptiness before it takes
// the devices.
struct DevicesOutcome {
    std::vector<DeviceTarget> devices;
    std::u16string problem;
};

DevicesOutcome devicesFrom(const CliOptions& options, const LarkspanSettings& settings, Language language)
{
    DeviceDefaults defaults;
    if (options.port) {
        defaults.port = *options.port;
    } else {
        defaults.port = portNumberFromText(settings.portText);
        if (!isUsablePort(defaults.port)) {
            return {{},
                    platform::FormatText(text::kSettingsMalformed.In(language),
                                         {u"PORT:", shown(settings.portText)})};
        }
    }
    defaults.login = options.login ? *options.login : settings.login;
    if (!isUsableLogin(defaults.login)) {
        return {{},
                options.login
                    ? platform::FormatText(text::kLoginMalformed.In(language), {shown(*options.login)})
                    : platform::FormatText(text::kSettingsMalformed.In(language),
                                           {u"LOGIN:", shown(settings.login)})};
    }

    if (!options.hostsFile) {
        if (!options.host && settings.host.empty()) {
            // never a built-in address: a device is always named by the user
            return {{}, std::u16string(text::kNoHost.In(language))};
        }
        const HostParse parsed =
            options.host ? parseHostPort(*options.host, defaults) : parseHost(settings.host, defaults);
        if (!parsed.target) {
            return {{},
                    options.host
                        ? platform::FormatText(
                              text::kHostMalformed.In(language),
                              {u"--host " + shown(*options.host), hostProblemText(parsed, language)})
                        : platform::FormatText(text::kSettingsHostMalformed.In(language),
                                               {shown(settings.host), hostProblemText(parsed, language)})};
        }
        return {{*parsed.target}, {}};
    }

    const std::u16string path = q(*options.hostsFile);
    const platform::FileContents file = platform::ReadWholeFile(*options.hostsFile, kMaxInventoryBytes);
    if (file.error == platform::FileError::TooLarge) {
        return {{}, platform::FormatText(text::kInventoryTooLarge.In(language), {path})};
    }
    if (file.error != platform::FileError::None) {
        return {{}, platform::FormatText(text::kInventoryUnreadable.In(language), {path})};
    }
    Inventory inventory = parseInventory(file.bytes, defaults);
    if (inventory.problem) {
        const InventoryProblem& problem = *inventory.problem;
        switch (problem.kind) {
            case InventoryProblem::Kind::Host:
            case InventoryProblem::Kind::Fields:
            case InventoryProblem::Kind::Login:
                return {
                    {},
                    platform::FormatText(text::kInventoryLine.In(language),
                                         {path, platform::NumberText(static_cast<long long>(problem.line)),
                                          inventoryProblemText(problem, language)})};
            case InventoryProblem::Kind::Duplicate:
                return {
                    {},
                    platform::FormatText(text::kInventoryDuplicate.In(language),
                                         {path, platform::NumberText(static_cast<long long>(problem.line)),
                                          shown(problem.device)})};
            case InventoryProblem::Kind::Empty:
                return {{}, platform::FormatText(text::kInventoryEmpty.In(language), {path})};
        }
    }
    return {std::move(inventory.devices), {}};
}

}  // namespace

LarkspanSettings settingsForRun(const std::filesystem::path& startDir)
{
    NullStream diag;
    LarkspanSettings settings = loadSettings(startDir, diag, SettingsAccess::ReadOnly);
    // the defaults' host is the window's guess for a fresh install; a run takes a host only from the file
    const platform::FileContents file =
        platform::ReadWholeFile(platform::Utf8FromPath(startDir / kSettingsFileName), kSettingsReadLimit);
    const std::optional<std::string> host = readSettingValue(file.bytes, "IP_ADDR:");
    if (!host || host->empty()) {
        settings.host.clear();
    }
    return settings;
}

std::u16string targetFor(std::u16string_view pattern, const DeviceTarget& device)
{
    const std::u16string host = q(device.host);
    const std::u16string port = platform::NumberText(static_cast<long long>(device.port));
    std::u16string path;
    path.reserve(pattern.size() + host.size());
    for (std::size_t i = 0; i < pattern.size();) {
        const std::u16string_view rest = pattern.substr(i);
        // Near the end of the pattern substr returns fewer than six characters, which match
        // neither name and are copied one by one.
        if (rest.substr(0, 6) == u"{host}") {
            path += host;
            i += 6;
        } else if (rest.substr(0, 6) == u"{port}") {
            path += port;
            i += 6;
        } else {
            path += pattern[i];
            ++i;
        }
    }
    return path;
}

PlanOutcome planRun(const CliOptions& options, const LarkspanSettings& settings, Language language)
{
    RunPlan plan;
    plan.command = options.command;
    plan.language = language;
    plan.jobs = options.jobs;
    plan.quiet = options.quiet;
    plan.dryRun = options.dryRun;
    plan.verbosity = options.verbosity;
    plan.settings = settings;
    plan.settings.readOnly = true;
    plan.fileArgument = q(options.file);

    DevicesOutcome devices = devicesFrom(options, settings, language);
    if (!devices.problem.empty()) {
        return {std::nullopt, devices.problem};
    }
    plan.devices = std::move(devices.devices);
    if (options.shard) {
        // every count-th device from the index-th: shards of one inventory never overlap and need no
        // coordination
        const size_t listed = plan.devices.size();
        std::vector<DeviceTarget> taken;
        for (size_t i = static_cast<size_t>(options.shard->index - 1); i < listed;
             i += static_cast<size_t>(options.shard->count)) {
            taken.push_back(std::move(plan.devices[i]));
        }
        if (taken.empty()) {
            const std::u16string given = platform::NumberText(static_cast<long long>(options.shard->index)) + u"/" +
                                         platform::NumberText(static_cast<long long>(options.shard->count));
            return {std::nullopt, run_text::say(run_text::kShardEmpty, language,
                                                {given, platform::NumberText(static_cast<long long>(listed))})};
        }
        plan.devices = std::move(taken);
        plan.shard = options.shard;
    }

    if (plan.command == Command::Upload) {
        const platform::PathKind kind = kindOf(plan.fileArgument);
        if (kind == platform::PathKind::Missing || !mayRead(plan.fileArgument)) {
            return {std::nullopt,
                    platform::FormatText(text::kFileUnreadable.In(language), {plan.fileArgument})};
        }
        if (kind != platform::PathKind::RegularFile) {
            return {std::nullopt,
                    platform::FormatText(text::kNotRegularFile.In(language), {plan.fileArgument})};
        }
        const std::u16string path = absolutePath(plan.fileArgument);
        // size, digest and the bytes every device is sent come from one reading of the file
        std::optional<FileImage> image = readFileImage(path);
        if (!image) {
            return {std::nullopt,
                    platform::FormatText(text::kFileUnreadable.In(language), {plan.fileArgument})};
        }
        plan.uploadDigest = image->digest;
        plan.uploadImage = std::move(image->bytes);
        if (plan.uploadDigest->size == 0) {
            return {std::nullopt, platform::FormatText(text::kEmptyFile.In(language), {plan.fileArgument})};
        }
        // the kind follows the whole path, as the window sees it from its file dialog
        if (!chooseUploadMode(platform::Utf16ToUtf8(path))) {
            return {std::nullopt,
                    platform::FormatText(text::kWrongKindOfFile.In(language), {plan.fileArgument})};
        }
        plan.files.assign(plan.devices.size(), path);
    } else {
        if (plan.devices.size() > 1 && plan.fileArgument.find(u"{host}") == std::u16string::npos) {
            return {std::nullopt, std::u16string(text::kDownloadNeedsHost.In(language))};
        }
        std::set<std::u16string> seen;
        for (const DeviceTarget& device : plan.devices) {
            const std::u16string path = absolutePath(targetFor(plan.fileArgument, device));
            if (!seen.insert(path).second) {
                return {std::nullopt,
                        platform::FormatText(text::kDownloadTargetsCollide.In(language), {path})};
            }
            if (const std::u16string problem = problemWithTarget(path, language); !problem.empty()) {
                return {std::nullopt, problem};
            }
            plan.files.push_back(path);
        }
    }

    if (options.reportFile) {
        const std::u16string path = absolutePath(q(*options.reportFile));
        if (const std::u16string problem = problemWithTarget(path, language); !problem.empty()) {
            return {std::nullopt, problem};
        }
        plan.reportFile = path;
    }
    return {std::move(plan), {}};
}

}  // namespace larkspan::cli
