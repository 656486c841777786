#pragma once

#include <QJsonObject>
#include <QString>

#include <vector>

#include "corlette/cli/cli_options.h"
#include "corlette/cli/device_record.h"

namespace corlette::cli {

/// The machine-readable record of a run: tool, version, command, the file (path, size, SHA-256) and one
/// entry per device (port, device row, identification fields, result, error text, bytes, seconds, start
/// time). Its keys stay; the human text may change.
QJsonObject BuildReport(const Options& options, const std::vector<DeviceRecord>& devices, bool interrupted,
                        int exitCode);

/// Writes `report` to `path` through a temporary file that replaces the old one only when complete; false
/// when it could not be written.
bool WriteReport(const QString& path, const QJsonObject& report);

}  // namespace corlette::cli
