#include "larkspan/cli/terminal_device_ui.h"

#include "larkspan/cli/stop_signal.h"

namespace larkspan::cli {

TerminalDeviceUi::TerminalDeviceUi(const DeviceTarget& target, const QString& password, const QString& file,
                                   ProgressCallback onProgress)
    : m_file(file), m_onProgress(std::move(onProgress))
{
    m_fields[kHostField] = QString::fromStdString(target.host);
    m_fields[kPortField] = QString::number(target.port);
    m_fields[kLoginField] = QString::fromStdString(target.login);
    m_fields[kPasswordField] = password;
}

void TerminalDeviceUi::showBox(BoxKind kind, const QString& text)
{
    if (kind == BoxKind::Error) {
        m_errors.push_back(text);
    } else {
        ++m_notionBoxes;
    }
}

bool TerminalDeviceUi::confirmUpload(const QString&)
{
    return true;  // the command line is the confirmation
}

QString TerminalDeviceUi::fieldText(int id)
{
    const auto it = m_fields.find(id);
    return it == m_fields.end() ? QString() : it->second;
}

void TerminalDeviceUi::setFieldText(int id, const QString& text)
{
    if (id != kPasswordField) {
        m_fields[id] = text;
    }
}

void TerminalDeviceUi::setCaption(int, const QString&) {}

std::optional<QString> TerminalDeviceUi::chooseUploadFile()
{
    return m_file;
}

std::optional<QString> TerminalDeviceUi::chooseDownloadFile()
{
    return m_file;
}

void TerminalDeviceUi::pump(bool) {}

void TerminalDeviceUi::restart()
{
    m_restartRequested = true;
}

bool TerminalDeviceUi::stopRequested()
{
    return stopSignalled();
}

void TerminalDeviceUi::transferProgress(size_t bytesDone, size_t bytesTotal)
{
    m_bytesDone = bytesDone;
    ++m_pages;
    if (m_onProgress) {
        m_onProgress(bytesDone, bytesTotal);
    }
}

}  // namespace larkspan::cli
