#pragma once

// QSettings keeps a file's parsed content between instances and reads the file again only when its size or
// time stamp has changed. Two writes of the same length within one tick of the file system's clock (the port
// /dev/ttyS0 replaced by /dev/pts/1, the language 1 by 0) look unchanged to it, and it answers with the old
// value. A copy under a name never read before is always read afresh.

#include <QFile>
#include <QSettings>
#include <QString>

#include <memory>

namespace corlette::testing {

/// The settings file `file` as QSettings reads it now, through a fresh copy in `scratchFolder`.
inline std::unique_ptr<QSettings> ReadSettingsAfresh(const QString& file, const QString& scratchFolder)
{
    static int copies = 0;
    const QString copy = QStringLiteral("%1/read-back-%2.conf").arg(scratchFolder).arg(++copies);
    QFile::copy(file, copy);  // a file not written yet reads as no settings
    return std::make_unique<QSettings>(copy, QSettings::IniFormat);
}

}  // namespace corlette::testing
