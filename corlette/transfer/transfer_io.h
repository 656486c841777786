#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "corlette/engine/dialog_controls.h"
#include "corlette/engine/transfer_outcome.h"
#include "corlette/engine/vocabulary.h"

namespace corlette {

class CCorletteDlg;

/// Writes bulk data (blocks and chunks) to the controller's port no faster than the line carries it. A COM
/// port's write returns once its bytes are on the wire, and the device's acknowledgements are counted by that
/// clock; a USB adapter or a pseudo-terminal takes the bytes at once into a buffer, and a writer that ran
/// ahead would find the answers to its last blocks still on their way. A few milliseconds of lead are
/// allowed.
class LineWriter {
public:
    explicit LineWriter(CCorletteDlg& dlg);
    /// One write of all `count` bytes; returns once the line would have carried them (less the lead).
    void Write(const char* data, size_t count);
    /// The bytes that went out through this writer.
    std::uint64_t Written() const { return m_written; }

private:
    CCorletteDlg& m_dlg;
    std::chrono::nanoseconds m_byteTime;
    std::chrono::steady_clock::time_point m_lineFree{};
    std::uint64_t m_written = 0;
};

/// One-byte reads from the controller's port until a read brings nothing; the bytes as they came. A line
/// that never falls quiet ends the read after CCorletteDlg::kReadUntilQuietBound, or at `deadline`.
std::string ReadBytesUntilQuiet(CCorletteDlg& dlg);
std::string ReadBytesUntilQuiet(CCorletteDlg& dlg, std::chrono::steady_clock::time_point deadline);

/// ReadBytesUntilQuiet appending to `bytes`, of which only the newest `limit` are kept: a device that never
/// falls quiet cannot fill the memory.
void ReadNewestUntilQuiet(CCorletteDlg& dlg, std::string& bytes, size_t limit);

/// Shows a device's text on the information display (CCorletteDlg::ShowDeviceInfo).
void ShowOnDisplay(CCorletteDlg& dlg, std::u16string_view deviceText);

/// Sets the text of control `id` (the status line, the path line).
void SetControlText(CCorletteDlg& dlg, int id, std::u16string_view text);

/// An error box (caption "Fehler" / "Error", hand icon) with `text` in the dialog's language and `detail`
/// (a path, say) behind it; the box's text.
std::u16string ShowTransferError(CCorletteDlg& dlg, const Bilingual& text, std::u16string_view detail = {});

/// How a load, readout or verify ended, as its steps hand it on to EndOutcome.
inline TransferOutcome TransferEnd(TransferResult result, std::uint64_t bytes = 0, std::u16string detail = {})
{
    TransferOutcome end;
    end.result = result;
    end.bytes = bytes;
    end.detail = std::move(detail);
    return end;
}

/// The start of a transfer of `kind`: its outcome runs from here.
void BeginOutcome(CCorletteDlg& dlg, TransferKind kind);
/// The running transfer reads its file once, at its start: `bytes` are what it sends from.
void NoteImage(CCorletteDlg& dlg, std::string_view bytes);
/// The end of the running transfer: `result`, the bytes moved and the box's text.
void EndOutcome(CCorletteDlg& dlg, TransferResult result, std::uint64_t bytes, std::u16string detail = {});

/// Gives back the buttons a readout or verify took: "Firmware -> File", "Compare to File", and whichever of
/// "Auto-Load on" / "Auto-Load off" fits the armed file.
void EnableControlsAfterTransfer(CCorletteDlg& dlg);

/// Whether the controller's port has gone away (an adapter pulled out): a transfer then ends at once.
bool PortLost(CCorletteDlg& dlg);

/// End of a transfer the port went away under: the transfer stops counting at once, so that the controller
/// takes the lost port in hand and resumes its search when the port is back; only then `box` is shown
/// (caption "Fehler" / "Error", hand icon), so that the engine runs on while it is open. No session follows.
void EndAfterPortLoss(CCorletteDlg& dlg, const std::u16string& box);

/// End of a load or verify: hands the port to a new device session and clears `m_transferActive`. The
/// session counts as alive before the transfer stops counting, so that no timer tick in between starts a
/// search on the port.
void RestartSession(CCorletteDlg& dlg);

}  // namespace corlette
