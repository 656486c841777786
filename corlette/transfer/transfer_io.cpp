#include "corlette/transfer/transfer_io.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

#include "platform/files/sha256.h"
#include "platform/text/text.h"
#include "corlette/engine/controller_shared.h"
#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"

namespace corlette {
namespace {

constexpr auto kWriterLead = std::chrono::milliseconds(2);

}  // namespace

LineWriter::LineWriter(CCorletteDlg& dlg)
    : m_dlg(dlg), m_byteTime(10'000'000'000LL / std::max<uint32_t>(Shared(dlg).m_lineBaud.load(), 300))
{
}

void LineWriter::Write(const char* data, size_t count)
{
    const size_t written = Shared(m_dlg).m_hPort.Write(reinterpret_cast<const uint8_t*>(data), count);
    m_written += written;
    Shared(m_dlg).m_bulkBytesWritten += written;
    const auto now = std::chrono::steady_clock::now();
    m_lineFree = std::max(m_lineFree, now) + m_byteTime * static_cast<int64_t>(count);
    if (m_lineFree - now > kWriterLead && !m_dlg.ShuttingDown()) {
        std::this_thread::sleep_until(m_lineFree - kWriterLead);
    }
}

namespace {

/// One-byte reads appended to `bytes` until a read brings nothing or `deadline` passes; of `bytes` only the
/// newest `limit` are kept.
void ReadUntilQuietInto(CCorletteDlg& dlg, std::chrono::steady_clock::time_point deadline, std::string& bytes,
                        size_t limit)
{
    uint8_t byte = 0;
    // A line that never falls quiet still ends the read when the controller goes away.
    while (!dlg.ShuttingDown() && Shared(dlg).m_hPort.ReadByte(byte)) {
        bytes += static_cast<char>(byte);
        if (bytes.size() >= 2 * limit) {
            bytes.erase(0, bytes.size() - limit);  // seldom: the cut is paid for by `limit` appends
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
    }
    if (bytes.size() > limit) {
        bytes.erase(0, bytes.size() - limit);
    }
}

}  // namespace

std::string ReadBytesUntilQuiet(CCorletteDlg& dlg)
{
    return ReadBytesUntilQuiet(dlg, std::chrono::steady_clock::now() + CCorletteDlg::kReadUntilQuietBound);
}

std::string ReadBytesUntilQuiet(CCorletteDlg& dlg, std::chrono::steady_clock::time_point deadline)
{
    std::string bytes;
    // Half the maximum means no cut in practice, and doubling it in the loop cannot overflow.
    ReadUntilQuietInto(dlg, deadline, bytes, std::numeric_limits<size_t>::max() / 2);
    return bytes;
}

void ReadNewestUntilQuiet(CCorletteDlg& dlg, std::string& bytes, size_t limit)
{
    // The limit covers what `bytes` already held too, so a reply gathered over several calls stays
    // bounded.
    ReadUntilQuietInto(dlg, std::chrono::steady_clock::now() + CCorletteDlg::kReadUntilQuietBound, bytes, limit);
}

void SetControlText(CCorletteDlg& dlg, int id, std::u16string_view text)
{
    dlg.Ui().SetText(id, std::u16string(text));
}

void ShowOnDisplay(CCorletteDlg& dlg, std::u16string_view deviceText)
{
    dlg.ShowDeviceInfo(std::u16string(deviceText));
}

std::u16string ShowTransferError(CCorletteDlg& dlg, const Bilingual& text, std::u16string_view detail)
{
    std::u16string box = dlg.Say(text);
    box += detail;
    dlg.Ui().MessageBox(box, dlg.Say(text::kCaptionError), MessageButtons::Ok, MessageIcon::Hand);
    return box;
}

void BeginOutcome(CCorletteDlg& dlg, TransferKind kind)
{
    TransferOutcome outcome;
    outcome.kind = kind;
    Shared(dlg).m_transferOutcome.Set(std::move(outcome));
}

void NoteImage(CCorletteDlg& dlg, std::string_view bytes)
{
    platform::Sha256 hash;
    hash.Update(bytes);
    const std::optional<platform::Sha256Digest> digest = hash.Finish();
    if (!digest) {
        return;  // the system's hash failed: the outcome names no image rather than a wrong one
    }
    Shared(dlg).m_transferOutcome.Update([&](TransferOutcome& outcome) {
        outcome.image = ImageDigest{bytes.size(), *digest};
    });
}

void EndOutcome(CCorletteDlg& dlg, TransferResult result, std::uint64_t bytes, std::u16string detail)
{
    Shared(dlg).m_transferOutcome.Update([&](TransferOutcome& outcome) {
        outcome.result = result;
        outcome.bytes = bytes;
        outcome.detail = std::move(detail);
    });
}

void EnableControlsAfterTransfer(CCorletteDlg& dlg)
{
    DialogControls& ui = dlg.Ui();
    ui.Enable(kIdFirmwareToFile, true);
    ui.Enable(kIdCompareToFile, true);
    if (Shared(dlg).m_autoLoadPath.Get().empty()) {
        ui.Enable(kIdAutoLoadOn, true);
    } else {
        ui.Enable(kIdAutoLoadOff, true);
    }
}

bool PortLost(CCorletteDlg& dlg)
{
    return Shared(dlg).m_hPort.Lost();
}

void EndAfterPortLoss(CCorletteDlg& dlg, const std::u16string& box)
{
    Shared(dlg).m_transferActive = false;
    dlg.Ui().MessageBox(box, dlg.Say(text::kCaptionError), MessageButtons::Ok, MessageIcon::Hand);
}

void RestartSession(CCorletteDlg& dlg)
{
    if (!dlg.ShuttingDown()) {
        Shared(dlg).m_sessionIdle = false;
        dlg.StartWorker(SessionThread);
    }
    Shared(dlg).m_transferActive = false;
}

}  // namespace corlette
