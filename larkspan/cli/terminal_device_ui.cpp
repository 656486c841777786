#include "larkspan/cli/terminal_device_ui.h"

#include "larkspan/cli/stop_signal.h"
#include "platform/process/secret_memory.h"
#include "platform/text/text.h"

namespace larkspan::cli {

TerminalDeviceUi::TerminalDeviceUi(const DeviceTarget& target, const std::u16string& password,
                                   const std::u16string& file, ProgressCallback onProgress)
    : m_file(file), m_onProgress(std::move(onProgress))
{
    m_fields[kHostField] = platform::Utf8ToUtf16(target.host);
    m_fields[kPortField] = platform::NumberText(static_cast<long long>(target.port));
    m_fields[kLoginField] = platform::Utf8ToUtf16(target.login);
    m_fields[kPasswordField] = password;
}

TerminalDeviceUi::~TerminalDeviceUi()
{
    platform::WipeText(m_fields[kPasswordField]);
}

void TerminalDeviceUi::showBox(BoxKind, const std::u16string&) {}

bool TerminalDeviceUi::confirmUpload(const std::u16string&)
{
    return true;  // the command line is the confirmation
}

std::u16string TerminalDeviceUi::fieldText(int id)
{
    // Uses find because operator[] would add an empty entry for an unknown id.
    const auto it = m_fields.find(id);
    return it == m_fields.end() ? std::u16string() : it->second;
}

void TerminalDeviceUi::setFieldText(int id, const std::u16string& text)
{
    // Writes to the password field are dropped, so the password given at construction stays in
    // force.
    if (id != kPasswordField) {
        m_fields[id] = text;
    }
}

void TerminalDeviceUi::setCaption(int, const std::u16string&) {}

std::optional<std::u16string> TerminalDeviceUi::chooseUploadFile()
{
    return m_file;
}

std::optional<std::u16string> TerminalDeviceUi::chooseDownloadFile()
{
    return m_file;
}

void TerminalDeviceUi::pump(bool) {}

void TerminalDeviceUi::restart()
{
    // the run ends with the exchange; its outcome says that it failed
}

bool TerminalDeviceUi::stopRequested()
{
    return stopSignalled();
}

void TerminalDeviceUi::transferProgress(size_t bytesDone, size_t bytesTotal)
{
    m_bytesDone = bytesDone;
    // Counts calls, so the page total is right only if each page is reported once.
    ++m_pages;
    if (m_onProgress) {
        m_onProgress(bytesDone, bytesTotal);
    }
}

}  // namespace larkspan::cli
