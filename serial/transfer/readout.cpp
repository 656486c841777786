#include <QSaveFile>

#include "serial/engine/control_ids.h"
#include "serial/engine/corlette_dlg.h"
#include "serial/transfer/firmware_file.h"
#include "serial/transfer/transfer_io.h"

namespace corlette {

using namespace std::chrono_literals;

namespace {

constexpr auto kMakePollInterval = 100ms;
constexpr auto kAfterStream = 200ms;
constexpr int kReadsPerStep = 100;
constexpr int kBarEnd = 1000;

const QString kMakeFinished = QStringLiteral("Make beendet");

/// "\rSmake\r", then a look every 100 ms until the device reports "Make beendet", at most for the bound.
bool PrepareReadout(CCorletteDlg& dlg)
{
    dlg.SendCommand("\rSmake\r");
    QString reply;
    const auto deadline = std::chrono::steady_clock::now() + MakeReadyTimeout();
    while (!dlg.ShuttingDown()) {
        dlg.Wait(kMakePollInterval);
        reply += BytesToText(ReadBytesUntilQuiet(dlg, deadline));
        if (reply.contains(kMakeFinished)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ShowTransferError(dlg, text::kMakeNotReady);
            return false;
        }
    }
    return false;
}

/// "\rSread\r", then every byte of the stream into the file as it comes, until the line falls silent. The
/// file replaces the target only when it holds every byte received; otherwise the old target stays.
void ReceiveFlash(CCorletteDlg& dlg, QSaveFile& file)
{
    DialogControls& ui = dlg.Ui();
    dlg.SendCommand("\rSread\r");
    const qint64 limit = ReadoutLimitBytes();
    const QString path = dlg.m_readoutPath.Get();
    qint64 total = 0;
    bool written = true;
    uint8_t byte = 0;
    for (long reads = 1; !dlg.ShuttingDown(); ++reads) {
        if (total >= limit) {
            // A line that never falls silent would otherwise fill the disk and hold the dialog for good.
            if (written && file.commit()) {
                ui.MessageBox(dlg.Say(text::kReadoutNeverEnds).arg(total) + path, dlg.Say(text::kCaptionError),
                              MessageButtons::Ok, MessageIcon::Hand);
            } else {
                ShowTransferError(dlg, text::kReadoutNotWritten, path);
            }
            return;
        }
        const bool received = dlg.m_hPort.ReadByte(byte);
        if (received) {
            // After a failed write the stream is still taken off the line, so that the session that follows
            // does not read it; the file is lost anyway.
            written = written && file.write(reinterpret_cast<const char*>(&byte), 1) == 1;
            ++total;
        }
        if (reads % kReadsPerStep == 0) {
            ui.ProgressStepIt();  // the bar starts again from its beginning past its end
        }
        if (!received) {
            break;
        }
    }
    if (dlg.ShuttingDown()) {
        return;  // cut off: the old target stays
    }
    ui.ProgressSetPos(kBarEnd);
    dlg.Wait(kAfterStream);

    // Success only once the file holds every byte received and has taken the target's place.
    if (!written || !file.commit()) {
        ShowTransferError(dlg, text::kReadoutNotWritten, path);
        return;
    }
    const qint64 packets = total / static_cast<qint64>(kBlockSize);
    const qint64 rest = total % static_cast<qint64>(kBlockSize);
    if (rest != 0) {
        ui.MessageBox(dlg.Say(text::kReadoutErroneous).arg(packets).arg(rest) + path,
                      dlg.Say(text::kCaptionError), MessageButtons::Ok, MessageIcon::Hand);
    } else {
        // No caption: the box shows the application's name.
        ui.MessageBox(dlg.Say(text::kReadoutReceived).arg(packets) + path, QString(), MessageButtons::Ok,
                      MessageIcon::Information);
    }
}

}  // namespace

void ReadoutThread(CCorletteDlg& dlg)
{
    DialogControls& ui = dlg.Ui();
    ui.Enable(kIdFirmwareToFile, false);
    ui.Enable(kIdCompareToFile, false);
    ui.Enable(kIdAutoLoadOn, false);
    ui.Enable(kIdAutoLoadOff, false);
    ui.SetText(kIdStatusLine, dlg.Say(text::kStatusReadout));
    ui.ProgressSetRange(0, kBarEnd);
    ui.ProgressSetPos(0);
    ui.ProgressSetStep(3);

    if (PrepareReadout(dlg)) {
        const QString path = dlg.m_readoutPath.Get();
        // Written beside the target under a temporary name; the target is replaced only by a complete file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            ShowTransferError(dlg, text::kFileCannotBeCreated, path);
        } else {
            ReceiveFlash(dlg, file);
        }
    }

    EnableControlsAfterTransfer(dlg);
    // The timer starts a new session on the port, which stays in the readout configuration. The request
    // goes up before the transfer stops counting, so that no tick in between starts a search instead.
    dlg.m_readoutRequest = false;
    dlg.m_sessionRequest = true;
    dlg.m_transferActive = false;
}

}  // namespace corlette
