#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/text/text.h"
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

/// Reads the device's verdict on the blocks and shows it.
TransferOutcome ReportComparison(CCorletteDlg& dlg, std::u16string_view reply, std::uint64_t bytes)
{
    const std::u16string path = Shared(dlg).m_comparePath.Get();
    const std::u16string caption = dlg.Say(text::kCaptionComparison);
    const size_t marker = reply.find(kVerifyMarker);
    // A '?' before "Verify" reports a difference. Without "Verify" the device did not finish its comparison:
    // a '?' it sent still reports a difference, but silence is no proof of equality.
    const std::u16string_view kept = reply.substr(0, marker);
    const bool differs = kept.find(u'?') != std::u16string_view::npos;
    TransferOutcome end = TransferEnd(TransferResult::Ok, bytes, dlg.Say(text::kCompareMatchesBegin) + path);
    MessageIcon icon = MessageIcon::Information;
    if (differs) {
        end.result = TransferResult::Different;
        end.detail = dlg.Say(text::kCompareDiffersBegin) + path + dlg.Say(text::kCompareDiffersEnd);
        end.detail += kept;
        icon = MessageIcon::Exclamation;
        // One mark per block, in the order sent: '.' the same, '?' different.
        std::vector<std::uint32_t> blocks;
        std::uint32_t number = 0;
        for (const char16_t mark : kept) {
            if (mark == u'.' || mark == u'?') {
                ++number;
                if (mark == u'?') {
                    blocks.push_back(number);
                }
            }
        }
        Shared(dlg).m_transferOutcome.Update([&](TransferOutcome& outcome) { outcome.differingBlocks = std::move(blocks); });
    } else if (marker == std::u16string_view::npos) {
        end.result = TransferResult::Incomplete;
        end.detail += dlg.Say(text::kCompareIncomplete);
        icon = MessageIcon::Hand;
    } else {
        end.detail += dlg.Say(text::kCompareMatchesEnd);
    }
    dlg.Ui().MessageBox(end.detail, caption, MessageButtons::Ok, icon);
    return end;
}

/// "\rSverify\r", the image in 512-byte blocks, the device's answer.
TransferOutcome Compare(CCorletteDlg& dlg, std::string_view image)
{
    DialogControls& ui = dlg.Ui();
    dlg.SendCommand("\rSverify\r");
    dlg.Wait(kAfterVerifyCommand);
    const std::u16string started = platform::DeviceBytesToText(ReadBytesUntilQuiet(dlg));
    if (PortLost(dlg)) {
        return TransferEnd(TransferResult::PortLost, 0, dlg.Say(text::kComparePortLost));
    }
    if (started.find(kVerifyStarted) == std::u16string::npos) {
        return TransferEnd(TransferResult::NotStarted,
                           0);  // no start confirmation: no message, the session takes over
    }

    ui.ProgressSetRange(0, static_cast<uint16_t>(image.size() / kBlockSize));
    ui.ProgressSetStep(1);
    ui.ProgressSetPos(0);
    LineWriter line(dlg);
    for (size_t offset = 0; !dlg.ShuttingDown() && offset + kBlockSize <= image.size(); offset += kBlockSize) {
        if (Shared(dlg).m_cancelTransfer) {
            return TransferEnd(TransferResult::Cancelled,
                               line.Written());  // a comparison of part of the file says nothing
        }
        if (PortLost(dlg)) {
            return TransferEnd(TransferResult::PortLost, line.Written(), dlg.Say(text::kComparePortLost));
        }
        line.Write(image.data() + offset, kBlockSize);
        ui.ProgressStepIt();
    }

    if (!PortLost(dlg)) {
        dlg.Wait(kAfterBlocks);
    }
    const std::u16string verdict = platform::DeviceBytesToText(ReadBytesUntilQuiet(dlg));
    if (PortLost(dlg)) {
        return TransferEnd(TransferResult::PortLost, line.Written(),
                           dlg.Say(text::kComparePortLost));  // silence is no verdict
    }
    return ReportComparison(dlg, verdict, line.Written());
}

TransferOutcome VerifyFile(CCorletteDlg& dlg)
{
    const std::u16string path = Shared(dlg).m_comparePath.Get();
    const platform::FileContents file =
        platform::ReadWholeFile(platform::Utf16ToUtf8(path), kFirmwareFileCap);
    if (file.error != platform::FileError::None && file.error != platform::FileError::TooLarge) {
        return TransferEnd(TransferResult::FileProblem, 0,
                           ShowTransferError(dlg, text::kFileCannotBeOpened, path));
    }
    if (file.error == platform::FileError::TooLarge || !IsWholeBlockImage(file.bytes.size())) {
        // Bytes after the last full block would never be compared, and an empty file would "match" any
        // flash: such a file is refused before anything is sent.
        return TransferEnd(TransferResult::FileProblem, 0,
                           ShowTransferError(dlg, text::kCompareInvalidLength, path));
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
    SetControlText(dlg, kIdStatusLine, dlg.Say(text::kStatusVerify));

    TransferOutcome end = VerifyFile(dlg);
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
