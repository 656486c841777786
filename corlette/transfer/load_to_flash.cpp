#include <QFile>

#include <array>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/transfer/firmware_file.h"
#include "corlette/transfer/transfer_io.h"

namespace corlette {

using namespace std::chrono_literals;

namespace {

constexpr auto kAfterLoadCommand = 200ms;
constexpr auto kBeforeAcknowledgements = 50ms;
constexpr int kAcknowledgedSteps = 13;
constexpr auto kAcknowledgedStepWait = 40ms;
constexpr int kProgramSteps = 37;
constexpr auto kProgramStepWait = 100ms;
constexpr auto kAfterLastChunk = 200ms;
constexpr int kBlocksPerStep = 4;
// A busy PC may take the last acknowledgements off the line late; this long they may take.
constexpr auto kAcknowledgementBound = 1000ms;
// What a chunked load keeps of the device's answers: its report comes last, so the newest bytes stay.
constexpr qsizetype kChunkReplyLimit = 64 * 1024;

const QString kLoadStarted = QStringLiteral("Load gestartet");
const QString kLoadFinished = QStringLiteral("Load beendet");

/// The load's reply keeps each received byte's value as its character.
QString ReplyText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

/// Cancel on the compatibility question: automatic loading goes off as with "Auto-Load off".
void DisarmAutoLoad(CCorletteDlg& dlg)
{
    dlg.m_autoLoadPath.Set(std::u16string());
    dlg.Ui().Enable(kIdAutoLoadOn, true);
    dlg.Ui().Enable(kIdAutoLoadOff, false);
    dlg.Ui().SetText(kIdPathLine, dlg.Say(text::kNoFileChosen));
}

/// The '.' the device sent for the blocks: waits (at most kAcknowledgementBound) until `expected` have come,
/// then reads until quiet, counting every one.
qint64 CountAcknowledgements(CCorletteDlg& dlg, qint64 expected)
{
    qint64 acknowledged = 0;
    const auto deadline = std::chrono::steady_clock::now() + kAcknowledgementBound;
    uint8_t byte = 0;
    while (acknowledged < expected && !dlg.ShuttingDown() && std::chrono::steady_clock::now() < deadline) {
        if (dlg.m_hPort.ReadByte(byte) && byte == '.') {
            ++acknowledged;
        }
    }
    return acknowledged + ReadBytesUntilQuiet(dlg).count('.');
}

/// PIC32: length check, compatibility test, "\rSload\r", the image in 512-byte blocks back to back, the
/// acknowledgement count, and "\rSprog\r" only when the device acknowledged every block of the file.
void LoadBlocks(CCorletteDlg& dlg, QFile& file)
{
    DialogControls& ui = dlg.Ui();
    const qint64 length = file.size();
    if (!IsWholeBlockImage(length)) {
        // Its last bytes could never reach the device: nothing is sent, the chip keeps what it has.
        ShowTransferError(dlg, text::kLoadLengthError);
        return;
    }
    const QByteArray header = file.read(kHeaderSize);
    file.seek(0);
    if (!IsFileCompatible(QString::fromStdU16String(dlg.m_deviceReply.Get()), header, dlg.m_english)) {
        const MessageResult answer =
            ui.MessageBox(dlg.Say(text::kCompatibilityQuestion), dlg.Say(text::kCaptionCompatibility),
                          MessageButtons::OkCancel, MessageIcon::Exclamation);
        if (answer != MessageResult::Ok) {
            DisarmAutoLoad(dlg);
            return;  // nothing has gone to the device
        }
    }

    dlg.SendCommand("\rSload\r");
    dlg.Wait(kAfterLoadCommand);
    ui.SetText(kIdStatusLine, dlg.Say(text::kStatusLoadingToFlash));
    if (!ReplyText(ReadBytesUntilQuiet(dlg)).contains(kLoadStarted)) {
        ShowTransferError(dlg, text::kLoadNotStarted);
        return;
    }

    ui.ProgressSetRange(0, static_cast<uint16_t>(length / 2048 + 50));
    ui.ProgressSetStep(1);
    ui.ProgressSetPos(0);

    // Blocks go out back to back; a last part shorter than a block is neither sent nor counted.
    std::array<char, kBlockSize> block{};
    LineWriter line(dlg);
    int blocksWritten = 0;
    while (!dlg.ShuttingDown() &&
           file.read(block.data(), block.size()) == static_cast<qint64>(block.size())) {
        if (dlg.m_cancelTransfer) {
            return;  // stopped in the data phase: the chip is not programmed from a partial image
        }
        line.Write(block.data(), block.size());
        if (++blocksWritten % kBlocksPerStep == 0) {
            ui.ProgressStepIt();
        }
    }

    dlg.Wait(kBeforeAcknowledgements);
    const qint64 acknowledged = CountAcknowledgements(dlg, blocksWritten);
    for (int i = 0; i < kAcknowledgedSteps && !dlg.ShuttingDown(); ++i) {
        dlg.Wait(kAcknowledgedStepWait);
        ui.ProgressStepIt();
    }

    // "\rSprog\r" copies the flash into the chip: an image the device did not take whole stays out of it.
    if (acknowledged != length / static_cast<qint64>(kBlockSize)) {
        ShowTransferError(dlg, text::kLoadLengthError);
        return;
    }
    ui.SetText(kIdStatusLine, dlg.Say(text::kStatusCopyingToChip));
    dlg.SendCommand("\rSprog\r");
    for (int i = 0; i < kProgramSteps && !dlg.ShuttingDown(); ++i) {
        dlg.Wait(kProgramStepWait);
        ui.ProgressStepIt();
    }
}

/// ZEZ: "\rSload\r", then the file in chunks of up to 512 bytes, one per quiet period; the device's report
/// from "Load beendet" on goes to the information display.
void LoadChunks(CCorletteDlg& dlg, QFile& file)
{
    DialogControls& ui = dlg.Ui();
    dlg.SendCommand("\rSload\r");
    dlg.Wait(kAfterLoadCommand);
    ui.SetText(kIdStatusLine, dlg.Say(text::kStatusLoading));
    QByteArray reply;
    ReadNewestUntilQuiet(dlg, reply, kChunkReplyLimit);

    if (!ReplyText(reply).contains(kLoadStarted)) {
        ShowTransferError(dlg, text::kLoadNotStarted);
    } else {
        ui.ProgressSetRange(0, static_cast<uint16_t>(file.size() / static_cast<qint64>(kBlockSize)));
        ui.ProgressSetStep(1);
        ui.ProgressSetPos(0);
        std::array<char, kBlockSize> chunk{};
        LineWriter line(dlg);
        for (qint64 n = file.read(chunk.data(), chunk.size());
             n > 0 && !dlg.ShuttingDown() && !dlg.m_cancelTransfer; n = file.read(chunk.data(), chunk.size())) {
            line.Write(chunk.data(), static_cast<size_t>(n));
            ui.ProgressStepIt();
            ReadNewestUntilQuiet(dlg, reply, kChunkReplyLimit);
        }
        dlg.Wait(kAfterLastChunk);
        ReadNewestUntilQuiet(dlg, reply, kChunkReplyLimit);
    }

    QString report = ReplyText(reply);
    const qsizetype finished = report.indexOf(kLoadFinished);
    if (finished >= 0) {
        report.remove(0, finished);
    }
    dlg.ShowDeviceInfo(report.toStdU16String());
}

}  // namespace

void LoadToFlashThread(CCorletteDlg& dlg)
{
    DialogControls& ui = dlg.Ui();
    ui.Enable(kIdFirmwareToFile, false);
    ui.Enable(kIdCompareToFile, false);
    ui.Enable(kIdPortList, false);
    ui.Enable(kIdDeviceList, false);

    const QString path = QString::fromStdU16String(dlg.m_autoLoadPath.Get());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Removed or unreadable since it was armed.
        ShowTransferError(dlg, text::kFileCannotBeOpened, path);
    } else if (file.size() == 0) {
        // Emptied since it was armed: a load of nothing would still start the device's load.
        ShowTransferError(dlg, text::kLoadLengthError);
    } else if (dlg.DeviceRow() == 0) {
        LoadBlocks(dlg, file);
    } else {
        LoadChunks(dlg, file);
    }
    file.close();

    // The session that follows shows the device's new state without loading it again.
    dlg.m_sessionPolls = 1;
    RestartSession(dlg);
}

}  // namespace corlette
