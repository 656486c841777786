#include "corlette/cli/run_report.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include "corlette/engine/control_ids.h"

namespace corlette::cli {

namespace {

QString ResultName(DeviceResult result)
{
    switch (result) {
        case DeviceResult::Ok:
            return QStringLiteral("ok");
        case DeviceResult::Failed:
            return QStringLiteral("failed");
        case DeviceResult::Interrupted:
            return QStringLiteral("interrupted");
        case DeviceResult::InterruptedAfterCopy:
            return QStringLiteral("interrupted_after_copy");
    }
    return {};
}

QJsonObject FileEntry(const QString& path)
{
    QJsonObject file{{QStringLiteral("path"), path}};
    QFile input(path);
    if (input.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&input);
        file[QStringLiteral("size")] = static_cast<double>(input.size());
        file[QStringLiteral("sha256")] = QString::fromLatin1(hash.result().toHex());
    }
    return file;
}

}  // namespace

QJsonObject BuildReport(const Options& options, const std::vector<DeviceRecord>& devices, bool interrupted,
                        int exitCode)
{
    QJsonArray entries;
    for (const DeviceRecord& device : devices) {
        QJsonObject identification;
        for (const auto& [key, value] : device.identification) {
            identification[key] = value;
        }
        QJsonObject entry{
            {QStringLiteral("port"), device.port},
            {QStringLiteral("device_row"), device.row},
            {QStringLiteral("device"), QString::fromUtf16(kDeviceRowNames[device.row])},
            {QStringLiteral("identification"), identification},
            {QStringLiteral("result"), ResultName(device.result)},
            {QStringLiteral("error"), device.error},
            {QStringLiteral("bytes"), static_cast<double>(device.bytes)},
            {QStringLiteral("seconds"), device.seconds},
            {QStringLiteral("start"), device.start.toString(Qt::ISODateWithMs)},
        };
        if (!device.report.isEmpty()) {
            entry[QStringLiteral("device_report")] = device.report;
        }
        entries.append(entry);
    }
    QJsonObject report{
        {QStringLiteral("tool"), QStringLiteral("corlette-cli")},
        {QStringLiteral("version"), QStringLiteral(QV_VERSION)},
        {QStringLiteral("command"), CommandName(options.command)},
        {QStringLiteral("devices"), entries},
        {QStringLiteral("interrupted"), interrupted},
        {QStringLiteral("exit_code"), exitCode},
    };
    if (!options.file.isEmpty()) {
        report[QStringLiteral("file")] = FileEntry(options.file);
    }
    return report;
}

bool WriteReport(const QString& path, const QJsonObject& report)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = QJsonDocument(report).toJson(QJsonDocument::Indented);
    return file.write(bytes) == bytes.size() && file.commit();
}

}  // namespace corlette::cli
