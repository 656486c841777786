#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace corlette::cli {

enum class DeviceResult {
    Ok,
    Failed,
    Interrupted,
    /// Interrupted once the copy command had gone out: the device may already hold the new firmware.
    InterruptedAfterCopy,
};

/// What one port did with one device (or, when none came, with the wait for it).
struct DeviceRecord {
    QString port;  ///< the name the dialog's port list shows
    int row = 0;
    /// Fields of the identification the device reported, in the order it reported them.
    std::vector<std::pair<QString, QString>> identification;
    DeviceResult result = DeviceResult::Failed;
    QString error;   ///< one line; empty unless failed or interrupted
    QString report;  ///< what the device reported about the transfer, when it reports anything (one line)
    QStringList information;  ///< info: the panels' "label: value" lines
    qint64 bytes = 0;  ///< what went to the device (load, verify) or came from it (readout)
    double seconds = 0;
    QDateTime start;
};

/// The identification in a few words: hardware and producer of a PIC32 device, software and version of a
/// ZEZ device; "-" when the device reported none.
QString IdentificationSummary(const DeviceRecord& record);

/// The line a finished device gets: port, identification, "ok" or "FAILED  REASON", seconds.
QString ResultLine(const DeviceRecord& record, bool english);

}  // namespace corlette::cli
