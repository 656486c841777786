#include "corlette/cli/port_names.h"

#include <QFileInfo>

#include "platform/port_access.h"
#include "platform/port_enumeration.h"
#include "platform/serial_port.h"
#include "corlette/cli/cli_texts.h"
#include "corlette/cli/run_profile.h"
#include "corlette/cli/terminal_controls.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/port_failure_text.h"

namespace corlette::cli {

std::vector<QString> ListPorts()
{
    TerminalControls ui({}, false);
    RunProfile profile;
    CCorletteDlg dlg(ui, profile);
    std::vector<QString> names;
    for (const std::u16string& path : dlg.ScanPorts()) {
        if (!path.empty()) {
            names.push_back(PortName(QString::fromStdU16String(path)));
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
        const platform::SerialOpenError error = port.Open(candidate.path);
        if (error == platform::SerialOpenError::AccessDenied) {
            hints.push_back(QString::fromStdU16String(
                                PortFailureText(error, platform::Utf8ToUtf16(candidate.path),
                                                platform::DescribePortAccess(candidate.path), english))
                                .section(QStringLiteral("\n\n"), 1));
        }
    }
    return hints;
}

QString PortOpenProblem(const QString& path, bool english)
{
    const auto say = [english](const Bilingual& text) {
        return QString::fromUtf16(english ? text.english : text.german);
    };
    platform::SerialPort port;
    const platform::SerialOpenError error = port.Open(path.toStdString());
    port.Close();
    QString reason;
    switch (error) {
        case platform::SerialOpenError::None:
        case platform::SerialOpenError::NotFound:
            return {};
        case platform::SerialOpenError::Busy:
            reason = say(text::kPortHeld);
            break;
        case platform::SerialOpenError::AccessDenied:
            reason = say(text::kPortNoPermission);
            break;
        case platform::SerialOpenError::NotASerialPort:
            reason = say(text::kPortNotSerial);
            break;
        case platform::SerialOpenError::Other:
            reason = say(text::kPortOpenFailed);
            break;
    }
    QString problem = say(text::kPortCannotOpen).arg(path, reason);
    if (error == platform::SerialOpenError::AccessDenied) {
        // The remedy after the box's first line: the group to join, or that only the owner may.
        problem += u' ' + QString::fromStdU16String(
                              PortFailureText(error, path.toStdU16String(),
                                              platform::DescribePortAccess(path.toStdString()), english))
                              .section(QStringLiteral("\n\n"), 1);
    }
    return problem;
}

std::optional<QString> ResolvePort(const std::string& given)
{
    if (given.empty()) {
        return std::nullopt;
    }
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
