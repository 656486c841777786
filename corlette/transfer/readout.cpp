#include <QSaveFile>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/transfer/firmware_file.h"
#include "corlette/transfer/transfer_io.h"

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

/// How the device's stream ended.
enum class StreamEnd {
    Quiet,    ///< the line fell silent: the stream is all the device sent
    Bound,    ///< the device went on sending past the readout's bound
    Stopped,  ///< the user or the controller's end broke it off
};

struct FlashStream {
    QByteArray bytes;
    StreamEnd end = StreamEnd::Stopped;
};

/// "\rSread\r", then every byte of the stream as it comes, until the line falls silent.
FlashStream ReceiveFlash(CCorletteDlg& dlg)
{
    DialogControls& ui = dlg.Ui();
    dlg.SendCommand("\rSread\r");
    const qint64 limit = ReadoutLimitBytes();
    FlashStream stream;
    uint8_t byte = 0;
    for (long reads = 1; !dlg.ShuttingDown(); ++reads) {
        if (stream.bytes.size() >= limit) {
            // A line that never falls silent would otherwise fill the memory and hold the dialog for good.
            stream.end = StreamEnd::Bound;
            return stream;
        }
        if (dlg.m_cancelTransfer) {
            return stream;  // stopped: no verdict on a partial stream
        }
        const bool received = dlg.m_hPort.ReadByte(byte);
        if (received) {
            stream.bytes.append(static_cast<char>(byte));
        }
        if (reads % kReadsPerStep == 0) {
            ui.ProgressStepIt();  // the bar starts again from its beginning past its end
        }
        if (!received) {
            stream.end = StreamEnd::Quiet;
            return stream;
        }
    }
    return stream;  // the controller goes away
}

/// The box of a readout that did not bring a whole flash: `headline` (with the target path behind it), then
/// where the bytes that came were kept. The target itself is left as it was.
void ShowIncompleteReadout(CCorletteDlg& dlg, const QString& headline, const QByteArray& bytes)
{
    const QString partialPath =
        QString::fromStdU16String(dlg.m_readoutPath.Get()) + QStringLiteral(".partial");
    const bool kept = WriteWholeFile(partialPath, bytes);
    dlg.Ui().MessageBox((headline +
                         QString::fromStdU16String(
                             dlg.Say(kept ? text::kReadoutPartialKept : text::kReadoutPartialNotWritten)) +
                         partialPath)
                            .toStdU16String(),
                        dlg.Say(text::kCaptionError), MessageButtons::Ok, MessageIcon::Hand);
}

/// Reads the flash and reports it. Only a stream of whole packets that ended in silence replaces the target
/// (through `file`, opened beside it); the bytes of any other stream go to "<target>.partial".
void ReadFlashInto(CCorletteDlg& dlg, QSaveFile& file)
{
    DialogControls& ui = dlg.Ui();
    const QString path = QString::fromStdU16String(dlg.m_readoutPath.Get());
    const FlashStream stream = ReceiveFlash(dlg);
    const qint64 total = stream.bytes.size();
    if (stream.end == StreamEnd::Stopped || dlg.ShuttingDown()) {
        return;  // no verdict on a stream broken off; the old target stays
    }
    if (stream.end == StreamEnd::Bound) {
        ShowIncompleteReadout(
            dlg, QString::fromStdU16String(dlg.Say(text::kReadoutNeverEnds)).arg(total) + path, stream.bytes);
        return;
    }
    ui.ProgressSetPos(kBarEnd);
    dlg.Wait(kAfterStream);

    const qint64 packets = total / static_cast<qint64>(kBlockSize);
    const qint64 rest = total % static_cast<qint64>(kBlockSize);
    if (rest != 0) {
        ShowIncompleteReadout(
            dlg, QString::fromStdU16String(dlg.Say(text::kReadoutErroneous)).arg(packets).arg(rest) + path,
            stream.bytes);
        return;
    }
    // Success only once the file holds every byte received and has taken the target's place.
    if (!WriteAndCommit(file, stream.bytes)) {
        ShowTransferError(dlg, text::kReadoutNotWritten, path);
        return;
    }
    // No caption: the box shows the application's name.
    ui.MessageBox(
        (QString::fromStdU16String(dlg.Say(text::kReadoutReceived)).arg(packets) + path).toStdU16String(),
        std::u16string(), MessageButtons::Ok, MessageIcon::Information);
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
        const QString path = QString::fromStdU16String(dlg.m_readoutPath.Get());
        // Opened beside the target under a temporary name before the device sends, so that a folder where
        // no file can be made is known before the flash is read; the target is replaced only by a whole
        // flash, and a file not committed is removed when it goes.
        QSaveFile file(path);
        if (!OpenForWholeWrite(file)) {
            ShowTransferError(dlg, text::kFileCannotBeCreated, path);
        } else {
            ReadFlashInto(dlg, file);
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
