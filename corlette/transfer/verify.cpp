#include <QFile>

#include <array>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/transfer/firmware_file.h"
#include "corlette/transfer/transfer_io.h"

namespace corlette {

using namespace std::chrono_literals;

namespace {

constexpr auto kAfterVerifyCommand = 200ms;
constexpr auto kAfterBlocks = 500ms;

const QString kVerifyStarted = QStringLiteral("Verify gestartet");
const QString kVerifyMarker = QStringLiteral("Verify");

/// Reads the device's verdict on the blocks and shows it.
void ReportComparison(CCorletteDlg& dlg, const QString& reply)
{
    DialogControls& ui = dlg.Ui();
    const std::u16string path = dlg.m_comparePath.Get();
    const std::u16string caption = dlg.Say(text::kCaptionComparison);
    const qsizetype marker = reply.indexOf(kVerifyMarker);
    // A '?' before "Verify" reports a difference. Without "Verify" the device did not finish its comparison:
    // a '?' it sent still reports a difference, but silence is no proof of equality.
    const QString kept = marker >= 0 ? reply.left(marker) : reply;
    const bool differs = !kept.isEmpty() && kept.contains(u'?');
    if (differs) {
        ui.MessageBox(dlg.Say(text::kCompareDiffersBegin) + path + dlg.Say(text::kCompareDiffersEnd) +
                          kept.toStdU16String(),
                      caption, MessageButtons::Ok, MessageIcon::Exclamation);
    } else if (marker < 0) {
        ui.MessageBox(dlg.Say(text::kCompareMatchesBegin) + path + dlg.Say(text::kCompareIncomplete), caption,
                      MessageButtons::Ok, MessageIcon::Hand);
    } else {
        ui.MessageBox(dlg.Say(text::kCompareMatchesBegin) + path + dlg.Say(text::kCompareMatchesEnd), caption,
                      MessageButtons::Ok, MessageIcon::Information);
    }
}

/// "\rSverify\r", the image in 512-byte blocks, the device's answer.
void Compare(CCorletteDlg& dlg, QFile& file)
{
    DialogControls& ui = dlg.Ui();
    dlg.SendCommand("\rSverify\r");
    dlg.Wait(kAfterVerifyCommand);
    if (!BytesToText(ReadBytesUntilQuiet(dlg)).contains(kVerifyStarted)) {
        return;  // no start confirmation: no message, the session takes over again
    }

    ui.ProgressSetRange(0, static_cast<uint16_t>(file.size() / static_cast<qint64>(kBlockSize)));
    ui.ProgressSetStep(1);
    ui.ProgressSetPos(0);
    std::array<char, kBlockSize> block{};
    LineWriter line(dlg);
    while (!dlg.ShuttingDown() &&
           file.read(block.data(), block.size()) == static_cast<qint64>(block.size())) {
        if (dlg.m_cancelTransfer) {
            return;  // stopped: a comparison of part of the file says nothing
        }
        line.Write(block.data(), block.size());
        ui.ProgressStepIt();
    }

    dlg.Wait(kAfterBlocks);
    ReportComparison(dlg, BytesToText(ReadBytesUntilQuiet(dlg)));
}

}  // namespace

void VerifyThread(CCorletteDlg& dlg)
{
    DialogControls& ui = dlg.Ui();
    dlg.m_transferActive = true;
    ui.Enable(kIdFirmwareToFile, false);
    ui.Enable(kIdCompareToFile, false);
    ui.Enable(kIdAutoLoadOn, false);
    ui.Enable(kIdAutoLoadOff, false);
    ui.SetText(kIdStatusLine, dlg.Say(text::kStatusVerify));

    const QString path = QString::fromStdU16String(dlg.m_comparePath.Get());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowTransferError(dlg, text::kFileCannotBeOpened, path);
    } else if (!IsWholeBlockImage(file.size())) {
        // Bytes after the last full block would never be compared, and an empty file would "match" any
        // flash: such a file is refused before anything is sent.
        ShowTransferError(dlg, text::kCompareInvalidLength, path);
    } else {
        Compare(dlg, file);
    }
    file.close();

    EnableControlsAfterTransfer(dlg);
    RestartSession(dlg);
}

}  // namespace corlette
