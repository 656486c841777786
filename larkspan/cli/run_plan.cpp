#include "larkspan/cli/run_plan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>

#include "larkspan/cli/cli_texts.h"
#include "larkspan/cli/null_stream.h"
#include "larkspan/engine/wire_frames.h"

namespace larkspan::cli {

namespace {

/// An inventory is a short list; anything larger is not one.
constexpr qint64 kMaxInventoryBytes = 1024 * 1024;

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

/// The folder of `path` must exist and take new files; `path` itself, when it exists, must be a file.
QString problemWithTarget(const QString& path, Language language)
{
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir() || !folder.isWritable()) {
        return fillText(cliText(language, CliText::FolderUnwritable), {info.absolutePath()});
    }
    if (info.exists() && !info.isFile()) {
        return fillText(cliText(language, CliText::NotRegularFile), {path});
    }
    return {};
}

/// What is wrong with a HOST[:PORT] text, in the user's language.
QString hostProblemText(const HostParse& parsed, Language language)
{
    const QString detail = q(parsed.detail);
    switch (parsed.problem) {
        case HostProblem::None:
        case HostProblem::Empty:
            return cliText(language, CliText::HostEmpty);
        case HostProblem::TooLong:
            return cliText(language, CliText::HostTooLong);
        case HostProblem::BadCharacter:
            return fillText(cliText(language, CliText::HostBadCharacter), {detail});
        case HostProblem::NoPort:
            return cliText(language, CliText::PortMissing);
        case HostProblem::PortNotNumber:
            return fillText(cliText(language, CliText::PortNotNumber), {detail});
        case HostProblem::PortOutOfRange:
            return fillText(cliText(language, CliText::PortOutOfRange), {detail});
        case HostProblem::UnclosedBracket:
            return cliText(language, CliText::BracketUnclosed);
        case HostProblem::NotIpv6:
            return fillText(cliText(language, CliText::NotIpv6), {detail});
        case HostProblem::TextAfterBracket:
            return fillText(cliText(language, CliText::TextAfterBracket), {detail});
    }
    return {};
}

QString inventoryProblemText(const InventoryProblem& problem, Language language)
{
    switch (problem.kind) {
        case InventoryProblem::Kind::Host:
            return hostProblemText(problem.host, language);
        case InventoryProblem::Kind::Fields:
            return cliText(language, CliText::InventoryFields);
        case InventoryProblem::Kind::Login:
            return fillText(cliText(language, CliText::InventoryLogin), {q(problem.device)});
        case InventoryProblem::Kind::Duplicate:
        case InventoryProblem::Kind::Empty:
            break;
    }
    return {};
}

struct DevicesOutcome {
    std::vector<DeviceTarget> devices;
    QString problem;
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
                    fillText(cliText(language, CliText::SettingsMalformed), {"PORT:", q(settings.portText)})};
        }
    }
    defaults.login = options.login ? *options.login : settings.login;
    if (!isUsableLogin(defaults.login)) {
        return {{},
                options.login
                    ? fillText(cliText(language, CliText::LoginMalformed), {q(*options.login)})
                    : fillText(cliText(language, CliText::SettingsMalformed), {"LOGIN:", q(settings.login)})};
    }

    if (!options.hostsFile) {
        if (!options.host && settings.host.empty()) {
            // never a built-in address: a device is always named by the user
            return {{}, cliText(language, CliText::NoHost)};
        }
        const HostParse parsed =
            options.host ? parseHostPort(*options.host, defaults) : parseHost(settings.host, defaults);
        if (!parsed.target) {
            return {{},
                    options.host ? fillText(cliText(language, CliText::HostMalformed),
                                            {"--host " + q(*options.host), hostProblemText(parsed, language)})
                                 : fillText(cliText(language, CliText::SettingsHostMalformed),
                                            {q(settings.host), hostProblemText(parsed, language)})};
        }
        return {{*parsed.target}, {}};
    }

    const QString path = q(*options.hostsFile);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return {{}, fillText(cliText(language, CliText::InventoryUnreadable), {path})};
    }
    if (file.size() > kMaxInventoryBytes) {
        return {{}, fillText(cliText(language, CliText::InventoryTooLarge), {path})};
    }
    const QByteArray text = file.read(kMaxInventoryBytes + 1);
    Inventory inventory =
        parseInventory(std::string_view(text.constData(), static_cast<size_t>(text.size())), defaults);
    if (inventory.problem) {
        const InventoryProblem& problem = *inventory.problem;
        switch (problem.kind) {
            case InventoryProblem::Kind::Host:
            case InventoryProblem::Kind::Fields:
            case InventoryProblem::Kind::Login:
                return {
                    {},
                    fillText(cliText(language, CliText::InventoryLine),
                             {path, QString::number(problem.line), inventoryProblemText(problem, language)})};
            case InventoryProblem::Kind::Duplicate:
                return {{},
                        fillText(cliText(language, CliText::InventoryDuplicate),
                                 {path, QString::number(problem.line), q(problem.device)})};
            case InventoryProblem::Kind::Empty:
                return {{}, fillText(cliText(language, CliText::InventoryEmpty), {path})};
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
    QFile file(QString::fromStdString((startDir / kSettingsFileName).string()));
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.read(kSettingsReadLimit) : QByteArray();
    const std::optional<std::string> host =
        readSettingValue(std::string_view(text.constData(), static_cast<size_t>(text.size())), "IP_ADDR:");
    if (!host || host->empty()) {
        settings.host.clear();
    }
    return settings;
}

QString targetFor(const QString& pattern, const DeviceTarget& device)
{
    QString path = pattern;
    path.replace(QStringLiteral("{host}"), q(device.host));
    path.replace(QStringLiteral("{port}"), QString::number(device.port));
    return path;
}

PlanOutcome planRun(const CliOptions& options, const LarkspanSettings& settings, Language language)
{
    RunPlan plan;
    plan.command = options.command;
    plan.language = language;
    plan.jobs = options.jobs;
    plan.quiet = options.quiet;
    plan.settings = settings;
    plan.settings.readOnly = true;
    plan.fileArgument = q(options.file);

    DevicesOutcome devices = devicesFrom(options, settings, language);
    if (!devices.problem.isEmpty()) {
        return {std::nullopt, devices.problem};
    }
    plan.devices = std::move(devices.devices);

    if (plan.command == Command::Upload) {
        const QFileInfo info(plan.fileArgument);
        if (!info.exists() || !info.isReadable()) {
            return {std::nullopt, fillText(cliText(language, CliText::FileUnreadable), {plan.fileArgument})};
        }
        if (!info.isFile()) {
            return {std::nullopt, fillText(cliText(language, CliText::NotRegularFile), {plan.fileArgument})};
        }
        if (info.size() == 0) {
            return {std::nullopt, fillText(cliText(language, CliText::EmptyFile), {plan.fileArgument})};
        }
        // the kind follows the whole path, as the window sees it from its file dialog
        const QString path = info.absoluteFilePath();
        if (!chooseUploadMode(path.toUtf8().toStdString())) {
            return {std::nullopt, fillText(cliText(language, CliText::WrongKindOfFile), {plan.fileArgument})};
        }
        plan.uploadDigest = digestOfFile(path);
        if (!plan.uploadDigest) {
            return {std::nullopt, fillText(cliText(language, CliText::FileUnreadable), {plan.fileArgument})};
        }
        plan.files.assign(plan.devices.size(), path);
    } else {
        if (plan.devices.size() > 1 && !plan.fileArgument.contains(QStringLiteral("{host}"))) {
            return {std::nullopt, cliText(language, CliText::DownloadNeedsHost)};
        }
        std::set<QString> seen;
        for (const DeviceTarget& device : plan.devices) {
            const QString path = QFileInfo(targetFor(plan.fileArgument, device)).absoluteFilePath();
            if (!seen.insert(path).second) {
                return {std::nullopt, fillText(cliText(language, CliText::DownloadTargetsCollide), {path})};
            }
            if (const QString problem = problemWithTarget(path, language); !problem.isEmpty()) {
                return {std::nullopt, problem};
            }
            plan.files.push_back(path);
        }
    }

    if (options.reportFile) {
        const QString path = QFileInfo(q(*options.reportFile)).absoluteFilePath();
        if (const QString problem = problemWithTarget(path, language); !problem.isEmpty()) {
            return {std::nullopt, problem};
        }
        plan.reportFile = path;
    }
    return {std::move(plan), {}};
}

}  // namespace larkspan::cli
