/*
 * Helpers shared by the transfer workers: they take a reply off the port and turn it into text,
 * report an error, and give the dialog back with its buttons enabled or a new session worker
 * started. The one state kept here, the make timeout, is atomic.
 */
#include "serial/transfer/transfer_io.h"

#include <atomic>

#include "serial/engine/control_ids.h"
#include "serial/engine/corlette_dlg.h"

namespace corlette {
namespace {

std::atomic<std::chrono::milliseconds::rep> g_makeReadyTimeoutMs{20000};

}  // namespace

QByteArray ReadBytesUntilQuiet(CCorletteDlg& dlg)
{
    QByteArray bytes;
    uint8_t byte = 0;
    // A line that never falls quiet still ends the read when the controller goes away.
    while (!dlg.ShuttingDown() && dlg.m_hPort.ReadByte(byte)) {
        bytes.append(static_cast<char>(byte));
    }
    return bytes;
}

QString BytesToText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        text.append(ByteToChar(static_cast<uint8_t>(byte)));
    }
    return text;
}

void ShowTransferError(CCorletteDlg& dlg, const Bilingual& text, const QString& detail)
{
    dlg.Ui().MessageBox(dlg.Say(text) + detail, dlg.Say(text::kCaptionError), MessageButtons::Ok,
                        MessageIcon::Hand);
}

void EnableControlsAfterTransfer(CCorletteDlg& dlg)
{
    DialogControls& ui = dlg.Ui();
    ui.Enable(kIdFirmwareToFile, true);
    ui.Enable(kIdCompareToFile, true);
    // Only the button that fits the present state comes back: with no path set Auto-Load can be
    // switched on, otherwise off.
    if (dlg.m_autoLoadPath.IsEmpty()) {
        ui.Enable(kIdAutoLoadOn, true);
    } else {
        ui.Enable(kIdAutoLoadOff, true);
    }
}

void RestartSession(CCorletteDlg& dlg)
{
    if (!dlg.ShuttingDown()) {
        dlg.m_sessionIdle = false;
        dlg.StartWorker(SessionThread);
    }
    // Falls last, after m_sessionIdle is cleared and the new worker started, and also on
    // shut-down, when no worker starts.
    dlg.m_transferActive = false;
}

std::chrono::milliseconds MakeReadyTimeout()
{
    return std::chrono::milliseconds(g_makeReadyTimeoutMs.load());
}

void SetMakeReadyTimeout(std::chrono::milliseconds timeout)
{
    g_makeReadyTimeoutMs = timeout.count();
}

}  // namespace corlette
