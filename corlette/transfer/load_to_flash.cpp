#include <algorithm>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "corlette/engine/controller_shared.h"
#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/device_identification.h"
#include "corlette/engine/device_info.h"
#include "corlette/engine/text_search.h"
#include "corlette/transfer/firmware_file.h"
#include "corlette/transfer/transfer_io.h"
#include "corlette/transfer/transfer_threads.h"
#include "platform/files/files.h"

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
constexpr size_t kChunkReplyLimit = 64 * 1024;

constexpr std::u16string_view kLoadStarted = u"Load gestartet";
constexpr std::u16string_view kLoadFinished = u"Load beendet";

/// The load's reply keeps each received byte's value as its character.
std::u16string ReplyText(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        text += static_cast<char16_t>(static_cast<uint8_t>(byte));
    }
    return text;
}

/// Whether a ZEZ device's report names a number of errors other than zero: the first "N Fehler" (or
/// "N errors" in English) counts.
bool ReportsErrors(std::u16string_view report)
{
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    for (size_t start = 0; start < report.size(); ++start) {
        if (!isDigit(report[start]) || (start > 0 && isDigit(report[start - 1]))) {
            continue;
        }
        size_t end = start;
        while (end < report.size() && isDigit(report[end])) {
            ++end;
        }
        const std::u16string_view after = report.substr(end);
        if (after.starts_with(u" Fehler") || after.starts_with(u" errors")) {
            return report.substr(start, end - start).find_first_not_of(u'0') != std::u16string_view::npos;
        }
    }
    return false;
}

/// Cancel on the compatibility question: automatic loading goes off as with "Auto-Load off".
void DisarmAutoLoad(CCorletteDlg& dlg)
{
    Shared(dlg).m_autoLoadPath.Set(u"");
    dlg.Ui().Enable(kIdAutoLoadOn, true);
    dlg.Ui().Enable(kIdAutoLoadOff, false);
    SetControlText(dlg, kIdPathLine, dlg.Say(text::kNoFileChosen));
}

/// The '.' the device sent for the blocks: waits (at most kAcknowledgementBound) until `expected` have come,
/// then reads until quiet, counting every one.
std::uint64_t CountAcknowledgements(CCorletteDlg& dlg, std::uint64_t expected)
{
    std::uint64_t acknowledged = 0;
    const auto deadline = std::chrono::steady_clock::now() + kAcknowledgementBound;
    uint8_t byte = 0;
    while (acknowledged < expected && !dlg.ShuttingDown() && !PortLost(dlg) &&
           std::chrono::steady_clock::now() < deadline) {
        if (Shared(dlg).m_hPort.ReadByte(byte) && byte == '.') {
            ++acknowledged;
        }
    }
    const std::string rest = ReadBytesUntilQuiet(dlg);
    return acknowledged + static_cast<std::uint64_t>(std::count(rest.begin(), rest.end(), '.'));
}

/// PIC32: length check, compatibility test, "\rSload\r", the image in 512-byte blocks back to back, the
/// acknowledgement count, and "\rSprog\r" only when the device acknowledged every block of the file.
TransferOutcome LoadBlocks(CCorletteDlg& dlg, std::string_view image)
{
    DialogControls& ui = dlg.Ui();
    const std::uint64_t length = image.size();
    if (!IsWholeBlockImage(length)) {
        // Its last bytes could never reach the device: nothing is sent, the chip keeps what it has.
        return TransferEnd(TransferResult::FileProblem, 0, ShowTransferError(dlg, text::kLoadLengthError));
    }
    if (!IsFileCompatible(Shared(dlg).m_deviceReply.Get(), image.substr(0, kHeaderSize), Shared(dlg).m_english)) {
        const std::u16string question = dlg.Say(text::kCompatibilityQuestion);
        const MessageResult answer = dlg.Ui().MessageBox(question, dlg.Say(text::kCaptionCompatibility),
                                                         MessageButtons::OkCancel, MessageIcon::Exclamation);
        if (answer != MessageResult::Ok) {
            DisarmAutoLoad(dlg);
            return TransferEnd(TransferResult::Declined, 0, question);  // nothing has gone to the device
        }
    }

    dlg.SendCommand("\rSload\r");
    dlg.Wait(kAfterLoadCommand);
    SetControlText(dlg, kIdStatusLine, dlg.Say(text::kStatusLoadingToFlash));
    const std::u16string started = ReplyText(ReadBytesUntilQuiet(dlg));
    if (PortLost(dlg)) {
        return TransferEnd(TransferResult::PortLost, 0, dlg.Say(text::kLoadPortLost));
    }
    if (!Contains(started, kLoadStarted)) {
        return TransferEnd(TransferResult::NotStarted, 0, ShowTransferError(dlg, text::kLoadNotStarted));
    }

    ui.ProgressSetRange(0, static_cast<uint16_t>(length / 2048 + 50));
    ui.ProgressSetStep(1);
    ui.ProgressSetPos(0);

    // Blocks go out back to back.
    LineWriter line(dlg);
    std::uint64_t blocksWritten = 0;
    for (size_t offset = 0; !dlg.ShuttingDown() && offset + kBlockSize <= image.size(); offset += kBlockSize) {
        if (Shared(dlg).m_cancelTransfer) {
            // stopped in the data phase: the chip is not programmed from a partial image
            return TransferEnd(TransferResult::Cancelled, line.Written());
        }
        if (PortLost(dlg)) {
            return TransferEnd(TransferResult::PortLost, line.Written(), dlg.Say(text::kLoadPortLost));
        }
        line.Write(image.data() + offset, kBlockSize);
        if (++blocksWritten % kBlocksPerStep == 0) {
            ui.ProgressStepIt();
        }
    }

    dlg.Wait(kBeforeAcknowledgements);
    const std::uint64_t acknowledged = CountAcknowledgements(dlg, blocksWritten);
    for (int i = 0; i < kAcknowledgedSteps && !dlg.ShuttingDown() && !PortLost(dlg); ++i) {
        dlg.Wait(kAcknowledgedStepWait);
        ui.ProgressStepIt();
    }
    if (PortLost(dlg) || !Shared(dlg).m_hPort.CheckPresent()) {
        return TransferEnd(TransferResult::PortLost, line.Written(), dlg.Say(text::kLoadPortLost));
    }

    // "\rSprog\r" copies the flash into the chip: an image the device did not take whole stays out of it.
    if (acknowledged != length / kBlockSize) {
        if (acknowledged < length / kBlockSize) {
            Shared(dlg).m_transferOutcome.Update([](TransferOutcome& outcome) { outcome.deviceSilent = true; });
        }
        return TransferEnd(TransferResult::Refused, line.Written(),
                           ShowTransferError(dlg, text::kLoadLengthError));
    }
    SetControlText(dlg, kIdStatusLine, dlg.Say(text::kStatusCopyingToChip));
    Shared(dlg).m_transferOutcome.Update([](TransferOutcome& outcome) { outcome.copyCommandSent = true; });
    dlg.SendCommand("\rSprog\r");
    for (int i = 0; i < kProgramSteps && !dlg.ShuttingDown(); ++i) {
        // Nothing is read while the device copies; the driver is asked whether the port is still there.
        if (!Shared(dlg).m_hPort.CheckPresent()) {
            return TransferEnd(TransferResult::PortLost, line.Written(),
                               dlg.Say(text::kLoadPortLostAfterCopy));
        }
        dlg.Wait(kProgramStepWait);
        ui.ProgressStepIt();
    }
    return TransferEnd(TransferResult::Ok, line.Written());
}

/// ZEZ: "\rSload\r", then the file in chunks of up to 512 bytes, one per quiet period; the device's report
/// from "Load beendet" on goes to the information display.
TransferOutcome LoadChunks(CCorletteDlg& dlg, std::string_view file)
{
    DialogControls& ui = dlg.Ui();
    dlg.SendCommand("\rSload\r");
    dlg.Wait(kAfterLoadCommand);
    SetControlText(dlg, kIdStatusLine, dlg.Say(text::kStatusLoading));
    std::string reply;
    ReadNewestUntilQuiet(dlg, reply, kChunkReplyLimit);

    TransferOutcome end = TransferEnd(TransferResult::Ok);
    bool cancelled = false;
    if (PortLost(dlg)) {
        end = TransferEnd(TransferResult::PortLost, 0, dlg.Say(text::kChunkLoadPortLost));
    } else if (!Contains(ReplyText(reply), kLoadStarted)) {
        end = TransferEnd(TransferResult::NotStarted, 0, ShowTransferError(dlg, text::kLoadNotStarted));
    } else {
        ui.ProgressSetRange(0, static_cast<uint16_t>(file.size() / kBlockSize));
        ui.ProgressSetStep(1);
        ui.ProgressSetPos(0);
        LineWriter line(dlg);
        size_t offset = 0;
        while (offset < file.size() && !dlg.ShuttingDown() && !Shared(dlg).m_cancelTransfer && !PortLost(dlg)) {
            const size_t count = std::min(kBlockSize, file.size() - offset);
            line.Write(file.data() + offset, count);
            offset += count;
            ui.ProgressStepIt();
            ReadNewestUntilQuiet(dlg, reply, kChunkReplyLimit);
        }
        cancelled = offset < file.size();
        end.bytes = line.Written();
        if (!PortLost(dlg)) {
            dlg.Wait(kAfterLastChunk);
            ReadNewestUntilQuiet(dlg, reply, kChunkReplyLimit);
        }
        if (PortLost(dlg)) {
            end = TransferEnd(TransferResult::PortLost, line.Written(), dlg.Say(text::kChunkLoadPortLost));
        }
    }

    std::u16string report = ReplyText(reply);
    const size_t finished = report.find(kLoadFinished);
    if (finished != std::u16string::npos) {
        report.erase(0, finished);
    }
    ShowOnDisplay(dlg, report);
    if (end.result != TransferResult::Ok) {
        return end;
    }
    if (cancelled) {
        end.result = TransferResult::Cancelled;
        return end;
    }
    if (finished == std::u16string::npos) {
        Shared(dlg).m_transferOutcome.Update([](TransferOutcome& outcome) { outcome.deviceSilent = true; });
        end.result = TransferResult::Incomplete;  // the device sent no report of its load
        return end;
    }
    // The report as the display shows it, on one line.
    const DeviceInfoUpdate shown = ComputeDeviceInfo(report, false, Shared(dlg).m_english);
    end.detail = Simplified(shown.leftPanel.value_or(report));
    if (!Contains(end.detail, u"Load ")) {
        end.result = TransferResult::Incomplete;
    } else if (ReportsErrors(end.detail)) {
        end.result = TransferResult::Refused;
    }
    return end;
}

TransferOutcome LoadFile(CCorletteDlg& dlg)
{
    const std::u16string path = Shared(dlg).m_autoLoadPath.Get();
    const platform::FileContents file =
        platform::ReadWholeFile(platform::Utf16ToUtf8(path), kFirmwareFileCap);
    if (file.error == platform::FileError::TooLarge) {
        return TransferEnd(TransferResult::FileProblem, 0, ShowTransferError(dlg, text::kLoadLengthError));
    }
    if (file.error != platform::FileError::None) {
        // Removed or unreadable since it was armed.
        return TransferEnd(TransferResult::FileProblem, 0,
                           ShowTransferError(dlg, text::kFileCannotBeOpened, path));
    }
    if (file.bytes.empty()) {
        // Emptied since it was armed: a load of nothing would still start the device's load.
        return TransferEnd(TransferResult::FileProblem, 0, ShowTransferError(dlg, text::kLoadLengthError));
    }
    NoteImage(dlg, file.bytes);
    return dlg.DeviceRow() == 0 ? LoadBlocks(dlg, file.bytes) : LoadChunks(dlg, file.bytes);
}

}  // namespace

void LoadToFlashThread(CCorletteDlg& dlg)
{
    DialogControls& ui = dlg.Ui();
    BeginOutcome(dlg, TransferKind::Load);
    ui.Enable(kIdFirmwareToFile, false);
    ui.Enable(kIdCompareToFile, false);
    ui.Enable(kIdPortList, false);
    ui.Enable(kIdDeviceList, false);

    TransferOutcome end = LoadFile(dlg);
    const bool portLost = end.result == TransferResult::PortLost;
    const std::u16string box = end.detail;
    EndOutcome(dlg, end.result, end.bytes, std::move(end.detail));

    // The session that follows shows the device's new state without loading it again.
    Shared(dlg).m_sessionPolls = 1;
    if (portLost) {
        EndAfterPortLoss(dlg, box);
        return;
    }
    RestartSession(dlg);
}

}  // namespace corlette
