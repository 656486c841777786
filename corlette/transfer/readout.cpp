#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/files.h"
#include "platform/files/leftover_files.h"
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

constexpr auto kMakePollInterval = 100ms;
constexpr auto kAfterStream = 200ms;
constexpr int kReadsPerStep = 100;
constexpr int kBarEnd = 1000;

constexpr std::u16string_view kMakeFinished = u"Make beendet";

std::u16string Number(std::uint64_t value)
{
    return platform::NumberText(static_cast<unsigned long long>(value));
}

/// "\rSmake\r", then a look every 100 ms until the device reports "Make beendet", at most for the bound.
/// Empty when the device got ready; else how the readout ended.
std::optional<TransferOutcome> PrepareReadout(CCorletteDlg& dlg)
{
    dlg.SendCommand("\rSmake\r");
    std::u16string reply;
    const auto deadline = std::chrono::steady_clock::now() + dlg.Limits().makeReadyTimeout;
    while (!dlg.ShuttingDown() && !Shared(dlg).m_cancelTransfer) {
        dlg.Wait(kMakePollInterval);
        reply += platform::DeviceBytesToText(ReadBytesUntilQuiet(dlg, deadline));
        if (PortLost(dlg)) {
            return TransferEnd(TransferResult::PortLost, 0,
                               dlg.Say(text::kReadoutPortLost) + Shared(dlg).m_readoutPath.Get());
        }
        if (reply.find(kMakeFinished) != std::u16string::npos) {
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return TransferEnd(TransferResult::NotStarted, 0, ShowTransferError(dlg, text::kMakeNotReady));
        }
    }
    return TransferEnd(TransferResult::Cancelled);
}

/// How the device's stream ended.
enum class StreamEnd {
    Quiet,    ///< the line fell silent: the stream is all the device sent
    Bound,    ///< the device went on sending past the readout's bound
    Slow,     ///< the device went on sending, but far slower than the line carries
    Stopped,  ///< the user or the controller's end broke it off
    PortLost, ///< the port went away
};

/// Whether a stream keeps pace with the line: each span of `window` must bring at least a tenth
/// of the bytes the line carries in it (10 bits a byte). A device stuck in dripping a byte now and then, each
/// within the read's 400 ms, would otherwise hold the readout until the byte bound, for weeks.
class StreamPace {
public:
    StreamPace(std::uint32_t baud, std::chrono::milliseconds window)
        : m_window(window),
          m_minimum(std::max<std::uint64_t>(
              1, static_cast<std::uint64_t>(baud) / 10 * static_cast<std::uint64_t>(m_window.count()) / 10000)),
          m_windowEnd(std::chrono::steady_clock::now() + m_window)
    {
    }

    /// After each read with the stream's length so far; false once a whole span has brought too little.
    bool Keeps(std::uint64_t received)
    {
        const auto now = std::chrono::steady_clock::now();
        if (now < m_windowEnd) {
            return true;
        }
        if (received - m_windowStart < m_minimum) {
            return false;
        }
        m_windowStart = received;
        m_windowEnd = now + m_window;
        return true;
    }
    std::chrono::milliseconds Window() const { return m_window; }

private:
    std::chrono::milliseconds m_window;
    std::uint64_t m_minimum;
    std::chrono::steady_clock::time_point m_windowEnd;
    std::uint64_t m_windowStart = 0;
};

struct FlashStream {
    std::string bytes;
    StreamEnd end = StreamEnd::Stopped;
    std::chrono::milliseconds paceWindow{};  ///< Slow: the span that brought too little
};

/// "\rSread\r", then every byte of the stream as it comes, until the line falls silent.
FlashStream ReceiveFlash(CCorletteDlg& dlg)
{
    DialogControls& ui = dlg.Ui();
    dlg.SendCommand("\rSread\r");
    const std::uint64_t limit = dlg.Limits().readoutLimitBytes;
    FlashStream stream;
    StreamPace pace(Shared(dlg).m_lineBaud, dlg.Limits().readoutRateWindow);
    uint8_t byte = 0;
    for (long reads = 1; !dlg.ShuttingDown(); ++reads) {
        if (stream.bytes.size() >= limit) {
            // A line that never falls silent would otherwise fill the memory and hold the dialog for good.
            stream.end = StreamEnd::Bound;
            return stream;
        }
        if (Shared(dlg).m_cancelTransfer) {
            return stream;  // stopped: no verdict on a partial stream
        }
        const bool received = Shared(dlg).m_hPort.ReadByte(byte);
        if (received) {
            stream.bytes += static_cast<char>(byte);
        }
        if (reads % kReadsPerStep == 0) {
            ui.ProgressStepIt();  // the bar starts again from its beginning past its end
        }
        if (!received) {
            stream.end = PortLost(dlg) ? StreamEnd::PortLost : StreamEnd::Quiet;
            return stream;
        }
        if (!pace.Keeps(stream.bytes.size())) {
            stream.end = StreamEnd::Slow;
            stream.paceWindow = pace.Window();
            return stream;
        }
    }
    return stream;  // the controller goes away
}

/// Where the bytes of a readout that did not bring a whole flash are kept: beside the target.
std::u16string PartialPath(CCorletteDlg& dlg)
{
    return Shared(dlg).m_readoutPath.Get() + u".partial";
}

/// The box of a readout that did not bring a whole flash: `headline` (with the target path behind it), then
/// where the bytes that came were kept. The target itself is left as it was. The box's text.
std::u16string ShowIncompleteReadout(CCorletteDlg& dlg, std::u16string headline, const std::string& bytes)
{
    const std::u16string partialPath = PartialPath(dlg);
    const bool kept =
        platform::WriteWholeFile(platform::Utf16ToUtf8(partialPath), bytes) == platform::FileError::None;
    std::u16string box = std::move(headline);
    box += dlg.Say(kept ? text::kReadoutPartialKept : text::kReadoutPartialNotWritten);
    box += partialPath;
    dlg.Ui().MessageBox(box, dlg.Say(text::kCaptionError), MessageButtons::Ok, MessageIcon::Hand);
    return box;
}

/// Reads the flash and reports it. Only a stream of whole packets that ended in silence replaces the target
/// (through `file`, opened beside it); the bytes of any other stream go to "<target>.partial".
TransferOutcome ReadFlashInto(CCorletteDlg& dlg, platform::AtomicFileWriter& file, const std::u16string& path)
{
    DialogControls& ui = dlg.Ui();
    const FlashStream stream = ReceiveFlash(dlg);
    const std::uint64_t total = stream.bytes.size();
    if (stream.end == StreamEnd::Stopped || dlg.ShuttingDown()) {
        // No verdict and no box on a stream broken off (the user asked for it, or the program ends); the old
        // target stays, and what came is kept beside it, as for any readout that did not bring a whole flash.
        if (total > 0) {
            platform::WriteWholeFile(platform::Utf16ToUtf8(PartialPath(dlg)), stream.bytes);
        }
        return TransferEnd(TransferResult::Cancelled, total);
    }
    if (stream.end == StreamEnd::PortLost) {
        return TransferEnd(TransferResult::PortLost, total,
                           dlg.Say(text::kReadoutPortLost) + path);  // the old target stays
    }
    if (stream.end == StreamEnd::Bound) {
        std::u16string headline =
            platform::FormatText(dlg.Say(text::kReadoutNeverEnds), {Number(total)}) + path;
        return TransferEnd(TransferResult::Incomplete, total,
                           ShowIncompleteReadout(dlg, std::move(headline), stream.bytes));
    }
    if (stream.end == StreamEnd::Slow) {
        const auto seconds = std::max<long long>(
            std::chrono::duration_cast<std::chrono::seconds>(stream.paceWindow).count(), 1);
        std::u16string headline =
            platform::FormatText(dlg.Say(text::kReadoutTooSlow),
                                 {Number(total), Number(static_cast<std::uint64_t>(seconds))}) +
            path;
        return TransferEnd(TransferResult::Incomplete, total,
                           ShowIncompleteReadout(dlg, std::move(headline), stream.bytes));
    }
    ui.ProgressSetPos(kBarEnd);
    dlg.Wait(kAfterStream);

    if (total == 0) {
        // A device that sent nothing has not been read: no file of nothing takes the target's place.
        return TransferEnd(TransferResult::Incomplete, 0,
                           ShowTransferError(dlg, text::kReadoutNothingReceived, path));
    }

    const std::uint64_t packets = total / kBlockSize;
    const std::uint64_t rest = total % kBlockSize;
    if (rest != 0) {
        std::u16string headline =
            platform::FormatText(dlg.Say(text::kReadoutErroneous), {Number(packets), Number(rest)}) + path;
        return TransferEnd(TransferResult::Incomplete, total,
                           ShowIncompleteReadout(dlg, std::move(headline), stream.bytes));
    }
    // Success only once the file holds every byte received and has taken the target's place.
    file.Write(stream.bytes);
    if (file.Commit() != platform::FileError::None) {
        return TransferEnd(TransferResult::FileProblem, total,
                           ShowTransferError(dlg, text::kReadoutNotWritten, path));
    }
    // the bytes an earlier readout of this target left beside it are stale now
    platform::RemoveLeftoverFile(platform::Utf16ToUtf8(path + u".partial"));
    // No caption: the box shows the application's name.
    std::u16string box = platform::FormatText(dlg.Say(text::kReadoutReceived), {Number(packets)}) + path;
    dlg.Ui().MessageBox(box, u"", MessageButtons::Ok, MessageIcon::Information);
    return TransferEnd(TransferResult::Ok, total, std::move(box));
}

TransferOutcome ReadOut(CCorletteDlg& dlg)
{
    if (auto notReady = PrepareReadout(dlg)) {
        return std::move(*notReady);
    }
    const std::u16string path = Shared(dlg).m_readoutPath.Get();
    // Opened beside the target under a temporary name before the device sends, so that a folder where no
    // file can be made is known before the flash is read; the target is replaced only by a whole flash, and
    // a file not committed is removed when it goes.
    platform::AtomicFileWriter file;
    if (file.Open(platform::Utf16ToUtf8(path)) != platform::FileError::None) {
        return TransferEnd(TransferResult::FileProblem, 0,
                           ShowTransferError(dlg, text::kFileCannotBeCreated, path));
    }
    return ReadFlashInto(dlg, file, path);
}

}  // namespace

void ReadoutThread(CCorletteDlg& dlg)
{
    DialogControls& ui = dlg.Ui();
    BeginOutcome(dlg, TransferKind::Readout);
    ui.Enable(kIdFirmwareToFile, false);
    ui.Enable(kIdCompareToFile, false);
    ui.Enable(kIdAutoLoadOn, false);
    ui.Enable(kIdAutoLoadOff, false);
    SetControlText(dlg, kIdStatusLine, dlg.Say(text::kStatusReadout));
    ui.ProgressSetRange(0, kBarEnd);
    ui.ProgressSetPos(0);
    ui.ProgressSetStep(3);

    TransferOutcome end = ReadOut(dlg);
    const bool portLost = end.result == TransferResult::PortLost;
    const std::u16string box = end.detail;
    EndOutcome(dlg, end.result, end.bytes, std::move(end.detail));

    EnableControlsAfterTransfer(dlg);
    if (portLost) {
        Shared(dlg).m_readoutRequest = false;
        EndAfterPortLoss(dlg, box);
        return;
    }
    // The timer starts a new session on the port, which stays in the readout configuration. The request
    // goes up before the transfer stops counting, so that no tick in between starts a search instead.
    Shared(dlg).m_readoutRequest = false;
    Shared(dlg).m_sessionRequest = true;
    Shared(dlg).m_transferActive = false;
}

}  // namespace corlette
