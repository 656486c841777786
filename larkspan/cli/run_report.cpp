#include "larkspan/cli/run_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <cmath>

namespace larkspan::cli {

namespace {

QJsonObject fileObject(const QString& path, const std::optional<FileDigest>& digest)
{
    QJsonObject file{{"path", path}};
    if (digest) {
        file.insert("size", static_cast<qint64>(digest->size));
        file.insert("sha256", digest->sha256);
    }
    return file;
}

/// Stable names of the causes for scripts; the texts beside them may change.
QString causeKey(LinkFailure cause)
{
    switch (cause) {
        case LinkFailure::None:
            return {};
        case LinkFailure::LookupFailed:
            return QStringLiteral("lookup-failed");
        case LinkFailure::Refused:
            return QStringLiteral("refused");
        case LinkFailure::Unreachable:
            return QStringLiteral("unreachable");
        case LinkFailure::TimedOut:
            return QStringLiteral("timeout");
        case LinkFailure::ClosedByDevice:
            return QStringLiteral("closed");
        case LinkFailure::Broken:
            return QStringLiteral("broken");
        case LinkFailure::Stopped:
            return QStringLiteral("stopped");
    }
    return {};
}

}  // namespace

QJsonObject buildReport(const RunPlan& plan, const FleetOutcome& outcome)
{
    const bool upload = plan.command == Command::Upload;
    QJsonArray devices;
    int ok = 0;
    int failed = 0;
    int notStarted = 0;
    for (const std::optional<DeviceResult>& result : outcome.results) {
        if (!result) {
            ++notStarted;
            continue;
        }
        (result->ok ? ok : failed) += 1;
        QJsonObject device{
            {"host", QString::fromStdString(result->device.host)},
            {"port", result->device.port},
            {"login", QString::fromStdString(result->device.login)},
            {"result", result->ok ? "ok" : "failed"},
            {"error", result->error},
            {"cause", causeKey(result->cause)},
            {"bytes", static_cast<qint64>(result->bytes)},
            {"pages", result->pages},
            {"seconds", std::round(result->seconds * 1000.0) / 1000.0},
        };
        if (!upload && result->ok) {
            device.insert("file", fileObject(result->file, result->fileDigest));
        }
        devices.append(device);
    }
    return QJsonObject{
        {"tool", "larkspan-cli"},
        {"version", QV_VERSION},
        {"command", upload ? "upload" : "download"},
        {"file",
         upload ? fileObject(plan.files.empty() ? plan.fileArgument : plan.files.front(), plan.uploadDigest)
                : fileObject(plan.fileArgument, std::nullopt)},
        {"devices", devices},
        {"ok", ok},
        {"failed", failed},
        {"notStarted", notStarted},
        {"interrupted", outcome.interrupted},
    };
}

bool writeReport(const QString& path, const QJsonObject& report)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = QJsonDocument(report).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace larkspan::cli
