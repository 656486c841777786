#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace corlette::cli {

/// A device text (a box, a panel, a device's report) on one line: line breaks and tabs become single
/// spaces.
QString OneLine(const QString& text);

/// The "label: value" lines of information panels as the dialog shows them: one line of the panels each,
/// blank lines left out, the padding around a label's colon removed.
QStringList PanelLines(const QStringList& panels);

/// Identification fields from the information panels: producer, hardware, and for each part the device
/// reports (bootloader, running firmware, firmware in flash) its software, version and date, keyed in
/// English whatever the language ("flash_version"). Works on the texts of both languages.
std::vector<std::pair<QString, QString>> IdentificationFields(const QStringList& panels);

}  // namespace corlette::cli
