#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <chrono>
#include <cstddef>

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

private:
    CCorletteDlg& m_dlg;
    std::chrono::nanoseconds m_byteTime;
    std::chrono::steady_clock::time_point m_lineFree{};
};

/// One-byte reads from the controller's port until a read brings nothing; the bytes as they came. A line
/// that never falls quiet ends the read after CCorletteDlg::kReadUntilQuietBound, or at `deadline`.
QByteArray ReadBytesUntilQuiet(CCorletteDlg& dlg);
QByteArray ReadBytesUntilQuiet(CCorletteDlg& dlg, std::chrono::steady_clock::time_point deadline);

/// ReadBytesUntilQuiet appending to `bytes`, of which only the newest `limit` are kept: a device that never
/// falls quiet cannot fill the memory.
void ReadNewestUntilQuiet(CCorletteDlg& dlg, QByteArray& bytes, qsizetype limit);

/// Received bytes as text, each byte one character by sign extension (0xE4 becomes U+FFE4).
QString BytesToText(const QByteArray& bytes);

/// Opens `file` for a whole-file write: unbuffered, so that every write error reaches the write that caused
/// it and none is left for a flush that commit would not report.
bool OpenForWholeWrite(QSaveFile& file);

/// Writes `bytes` into `file` (opened by OpenForWholeWrite) and lets it take its target's place; true only
/// when every byte reached the disk and the target was replaced. On false the old target stays as it was
/// and the temporary file is gone.
bool WriteAndCommit(QSaveFile& file, const QByteArray& bytes);

/// `bytes` as the file `path`, written the same way: an old file at `path` is replaced only by a complete
/// new one.
bool WriteWholeFile(const QString& path, const QByteArray& bytes);

/// An error box (caption "Fehler" / "Error", hand icon) with `text` in the dialog's language and `detail`
/// (a path, say) behind it.
void ShowTransferError(CCorletteDlg& dlg, const Bilingual& text, const QString& detail = {});

/// Gives back the buttons a readout or verify took: "Firmware -> File", "Compare to File", and whichever of
/// "Auto-Load on" / "Auto-Load off" fits the armed file.
void EnableControlsAfterTransfer(CCorletteDlg& dlg);

/// End of a load or verify: hands the port to a new device session and clears `m_transferActive`. The
/// session counts as alive before the transfer stops counting, so that no timer tick in between starts a
/// search on the port.
void RestartSession(CCorletteDlg& dlg);

/// The bound on the readout's wait for "Make beendet" (20 s unless changed; tests shorten it).
std::chrono::milliseconds MakeReadyTimeout();
void SetMakeReadyTimeout(std::chrono::milliseconds timeout);

/// The most bytes a readout takes from the device (16 MiB unless changed, far above any flash of the
/// devices; tests lower it). A device that sends past it is stopped with an error.
qint64 ReadoutLimitBytes();
void SetReadoutLimitBytes(qint64 bytes);

}  // namespace corlette
