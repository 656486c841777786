#include "corlette/cli/device_record.h"

#include "corlette/cli/cli_texts.h"

namespace corlette::cli {

namespace {

QString Field(const DeviceRecord& record, const QString& key)
{
    for (const auto& [name, value] : record.identification) {
        if (name == key) {
            return value;
        }
    }
    return {};
}

}  // namespace

QString IdentificationSummary(const DeviceRecord& record)
{
    QStringList parts;
    const QStringList keys = record.row == 0
                                 ? QStringList{QStringLiteral("hardware"), QStringLiteral("producer")}
                                 : QStringList{QStringLiteral("software"), QStringLiteral("version")};
    for (const QString& key : keys) {
        const QString value = Field(record, key);
        if (!value.isEmpty()) {
            parts << value;
        }
    }
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(" / "));
}

QString ResultLine(const DeviceRecord& record, bool english)
{
    QString verdict;
    switch (record.result) {
        case DeviceResult::Ok:
            verdict = QStringLiteral("ok");
            break;
        case DeviceResult::Failed:
            verdict = QStringLiteral("FAILED  ") + record.error;
            break;
        case DeviceResult::Interrupted:
            verdict = QStringLiteral("FAILED  ") +
                      QString::fromUtf16(english ? text::kInterrupted.english : text::kInterrupted.german);
            break;
        case DeviceResult::InterruptedAfterCopy:
            verdict = QStringLiteral("FAILED  ") + QString::fromUtf16(english ? text::kInterruptedAfterCopy.english
                                                                              : text::kInterruptedAfterCopy.german);
            break;
    }
    return QStringLiteral("%1  %2  %3  %4 s")
        .arg(record.port, IdentificationSummary(record), verdict, QString::number(record.seconds, 'f', 1));
}

}  // namespace corlette::cli
