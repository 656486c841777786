/*
 * Lists serial ports, explains those that deny access, and turns a name typed by the user into a
 * device path. Listing goes through the engine's own scan, while hints and name lookup enumerate
 * the ports directly, including extra ones from the environment.
 */
#include "serial/cli/port_names.h"

#include <QFileInfo>

#include "platform/port_access.h"
#include "platform/port_enumeration.h"
#include "platform/serial_port.h"
#include "serial/cli/run_profile.h"
#include "serial/cli/terminal_controls.h"
#include "serial/engine/corlette_dlg.h"
#include "serial/engine/port_failure_text.h"

namespace corlette::cli {

std::vector<QString> ListPorts()
{
    // The scan is a method of the dialog class, so a dialog with windowless controls and an empty
    // device list is built just for this call.
    TerminalControls ui({}, false);
    RunProfile profile;
    CCorletteDlg dlg(ui, profile);
    std::vector<QString> names;
    for (const QString& path : dlg.ScanPorts()) {
        if (!path.isEmpty()) {
            names.push_back(PortName(path));
        }
    }
    return names;
}

std::vector<QString> PortAccessHints(bool english)
{
    std::vector<QString> hints;
    for (const auto& candidate :
         platform::EnumerateSerialPorts(platform::ExtraSerialPortsFromEnvironment())) {
        platform::SerialPort port;
        // Access is tested by really opening each port; other errors give no hint.
        const platform::SerialOpenError error = port.Open(candidate.path);
        if (error == platform::SerialOpenError::AccessDenied) {
            // Keeps what follows the first blank line of the failure text and drops the part
            // before it.
            hints.push_back(PortFailureText(error, QString::fromStdString(candidate.path),
                                            QString::fromStdString(platform::PortOwnerGroup(candidate.path)),
                                            english)
                                .section(QStringLiteral("\n\n"), 1));
        }
    }
    return hints;
}

std::optional<QString> ResolvePort(const std::string& given)
{
    if (given.empty()) {
        return std::nullopt;
    }
    // A leading slash means a path, which need not be among the enumerated ports but must exist
    // and not be a directory. Anything else is compared with display names, ignoring case, and the
    // first match wins.
    if (given.front() == '/') {
        const QFileInfo info(QString::fromStdString(given));
        if (info.exists() && !info.isDir()) {
            return info.absoluteFilePath();
        }
        return std::nullopt;
    }
    const QString wanted = QString::fromStdString(given);
    for (const auto& candidate :
         platform::EnumerateSerialPorts(platform::ExtraSerialPortsFromEnvironment())) {
        if (QString::fromStdString(candidate.displayName).compare(wanted, Qt::CaseInsensitive) == 0) {
            return QString::fromStdString(candidate.path);
        }
    }
    return std::nullopt;
}

QString PortName(const QString& path)
{
    return QString::fromStdString(platform::PortDisplayName(path.toStdString()));
}

}  // namespace corlette::cli
