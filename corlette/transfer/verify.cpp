#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/text.h"
#include "corlette/engine/controller_shared.h"
#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/transfer/transfer_threads.h"
#include "corlette/transfer/firmware_file.h"
#include "corlette/transfer/transfer_io.h"

namespace corlette {

using namespace std::chrono_literals;

namespace {

constexpr auto kAfterVerifyCommand = 200ms;
constexpr auto kAfterBlocks = 500ms;

constexpr std::u16string_view kVerifyStarted = u"Verify gestartet";
constexpr std::u16string_view kVerifyMarker = u"Verify";

/// How a verify ended.
struct VerifyEnd {
    TransferResult result = TransferResult::Ok;
    std::uint64_t bytes = 0;
    std::u16string detail;
};

/// Reads the device's verdict on the blocks and shows it.
VerifyEnd ReportComparison(CCorletteDlg& dlg, std::u16string_view reply, std::uint64_t bytes)
{
    const std::u16string path = TextOf(Shared(dlg).m_comparePath);
    const std::u16string caption = Say(dlg, text::kCaptionComparison);
    const size_t marker = reply.find(kVerifyMarker);
    // A '?' before "Verify" reports a difference. Without "Verify" the device did not finish its comparison:
    // a '?' it sent still reports a difference, but silence is no proof of equality.
    const std::u16string_view kept = reply.substr(0, marker);
    const bool differs = kept.find(u'?') != std::u16string_view::npos;
    VerifyEnd end{TransferResult::Ok, bytes, Say(dlg, text::kCompareMatchesBegin) + path};
    MessageIcon icon = MessageIcon::Information;
    if (differs) {
        end.result = TransferResult::Different;
        end.detail = Say(dlg, text::kCompareDiffersBegin) + path + Say(dlg, text::kCompareDiffersEnd);
        end.detail += kept;
        icon = MessageIcon::Exclamation;
    } else if (marker == std::u16string_view::npos) {
        end.result = TransferResult::Incomplete;
        end.detail += Say(dlg, text::kCompareIncomplete);
        icon = MessageIcon::Hand;
    } else {
        end.detail += Say(dlg, text::kCompareMatchesEnd);
    }
    ShowBox(dlg, end.detail, caption, MessageButtons::Ok, icon);
    return end;
}

/// "\rSverify\r", the image in 512-byte blocks, the device's answer.
VerifyEnd Compare(CCorletteDlg& dlg, std::string_view image)
{
    DialogControls& ui = dlg.Ui();
    dlg.SendCommand("\rSverify\r");
    dlg.Wait(kAfterVerifyCommand);
    const std::u16string started = platform::DeviceBytesToText(ReadBytesUntilQuiet(dlg));
    if (PortLost(dlg)) {
        return {TransferResult::PortLost, 0, Say(dlg, text::kComparePortLost)};
    }
    if (started.find(kVerifyStarted) == std::u16string::npos) {
        return {TransferResult::NotStarted, 0, {}};  // no start confirmation: no message, the session takes over
    }

    ui.ProgressSetRange(0, static_cast<uint16_t>(image.size() / kBlockSize));
    ui.ProgressSetStep(1);
    ui.ProgressSetPos(0);
    LineWriter line(dlg);
    for (size_t offset = 0; !dlg.ShuttingDown() && offset + kBlockSize <= image.size(); offset += kBlockSize) {
        if (Shared(dlg).m_cancelTransfer) {
            return {TransferResult::Cancelled, line.Written(), {}};  // a comparison of part of the file says nothing
        }
        if (PortLost(dlg)) {
            return {TransferResult::PortLost, line.Written(), Say(dlg, text::kComparePortLost)};
        }
        line.Write(image.data() + offset, kBlockSize);
        ui.ProgressStepIt();
    }

    if (!PortLost(dlg)) {
        dlg.Wait(kAfterBlocks);
    }
    const std::u16string verdict = platform::DeviceBytesToText(ReadBytesUntilQuiet(dlg));
    if (PortLost(dlg)) {
        return {TransferResult::PortLost, line.Written(), Say(dlg, text::kComparePortLost)};  // silence is no verdict
    }
    return ReportComparison(dlg, verdict, line.Written());
}

VerifyEnd VerifyFile(CCorletteDlg& dlg)
{
    const std::u16string path = TextOf(Shared(dlg).m_comparePath);
    const platform::FileContents file = platform::ReadWholeFile(FilePath(path), kFirmwareFileCap);
    if (file.error != platform::FileError::None && file.error != platform::FileError::TooLarge) {
        return {TransferResult::FileProblem, 0, ShowTransferError(dlg, text::kFileCannotBeOpened, path)};
    }
    if (file.error == platform::FileError::TooLarge || !IsWholeBlockImage(file.bytes.size())) {
        // Bytes after the last full block would never be compared, and an empty file would "match" any
        // flash: such a file is refused before anything is sent.
        return {TransferResult::FileProblem, 0, ShowTransferError(dlg, text::kCompareInvalidLength, path)};
    }
    NoteImage(dlg, file.bytes);
    return Compare(dlg, file.bytes);
}

}  // namespace

void VerifyThread(CCorletteDlg& dlg)
{
    DialogControls& ui = dlg.Ui();
    Shared(dlg).m_transferActive = true;
    BeginOutcome(dlg, TransferKind::Verify);
    ui.Enable(kIdFirmwareToFile, false);
    ui.Enable(kIdCompareToFile, false);
    ui.Enable(kIdAutoLoadOn, false);
    ui.Enable(kIdAutoLoadOff, false);
    SetControlText(dlg, kIdStatusLine, Say(dlg, text::kStatusVerify));

    VerifyEnd end = VerifyFile(dlg);
    const bool portLost = end.result == TransferResult::PortLost;
    const std::u16string box = end.detail;
    EndOutcome(dlg, end.result, end.bytes, std::move(end.detail));

    EnableControlsAfterTransfer(dlg);
    if (portLost) {
        EndAfterPortLoss(dlg, box);
        return;
    }
    RestartSession(dlg);
}

}  // namespace corlette
