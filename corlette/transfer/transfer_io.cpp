#include "corlette/transfer/transfer_io.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"

namespace corlette {
namespace {

std::atomic<std::chrono::milliseconds::rep> g_makeReadyTimeoutMs{20000};
std::atomic<qint64> g_readoutLimitBytes{qint64{16} * 1024 * 1024};

constexpr auto kWriterLead = std::chrono::milliseconds(2);

}  // namespace

LineWriter::LineWriter(CCorletteDlg& dlg)
    : m_dlg(dlg), m_byteTime(10'000'000'000LL / std::max<uint32_t>(dlg.m_lineBaud.load(), 300))
{
}

void LineWriter::Write(const char* data, size_t count)
{
    m_dlg.m_bulkBytesWritten += m_dlg.m_hPort.Write(reinterpret_cast<const uint8_t*>(data), count);
    const auto now = std::chrono::steady_clock::now();
    m_lineFree = std::max(m_lineFree, now) + m_byteTime * static_cast<int64_t>(count);
    if (m_lineFree - now > kWriterLead && !m_dlg.ShuttingDown()) {
        std::this_thread::sleep_until(m_lineFree - kWriterLead);
    }
}

namespace {

/// One-byte reads appended to `bytes` until a read brings nothing or `deadline` passes; of `bytes` only the
/// newest `limit` are kept.
void ReadUntilQuietInto(CCorletteDlg& dlg, std::chrono::steady_clock::time_point deadline, QByteArray& bytes,
                        qsizetype limit)
{
    uint8_t byte = 0;
    // A line that never falls quiet still ends the read when the controller goes away.
    while (!dlg.ShuttingDown() && dlg.m_hPort.ReadByte(byte)) {
        bytes.append(static_cast<char>(byte));
        if (bytes.size() >= 2 * limit) {
            bytes.remove(0, bytes.size() - limit);  // seldom: the cut is paid for by `limit` appends
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
    }
    if (bytes.size() > limit) {
        bytes.remove(0, bytes.size() - limit);
    }
}

}  // namespace

QByteArray ReadBytesUntilQuiet(CCorletteDlg& dlg)
{
    return ReadBytesUntilQuiet(dlg, std::chrono::steady_clock::now() + CCorletteDlg::kReadUntilQuietBound);
}

QByteArray ReadBytesUntilQuiet(CCorletteDlg& dlg, std::chrono::steady_clock::time_point deadline)
{
    QByteArray bytes;
    ReadUntilQuietInto(dlg, deadline, bytes, std::numeric_limits<qsizetype>::max() / 2);
    return bytes;
}

void ReadNewestUntilQuiet(CCorletteDlg& dlg, QByteArray& bytes, qsizetype limit)
{
    ReadUntilQuietInto(dlg, std::chrono::steady_clock::now() + CCorletteDlg::kReadUntilQuietBound, bytes, limit);
}

QString BytesToText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        text.append(QChar(platform::DeviceByteToChar(static_cast<uint8_t>(byte))));
    }
    return text;
}

bool OpenForWholeWrite(QSaveFile& file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool WriteAndCommit(QSaveFile& file, const QByteArray& bytes)
{
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        file.cancelWriting();
    }
    // commit() also ends a cancelled write; it removes the temporary file then.
    return file.commit() && written;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return OpenForWholeWrite(file) && WriteAndCommit(file, bytes);
}

void ShowTransferError(CCorletteDlg& dlg, const Bilingual& text, const QString& detail)
{
    dlg.Ui().MessageBox(dlg.Say(text) + detail.toStdU16String(), dlg.Say(text::kCaptionError),
                        MessageButtons::Ok, MessageIcon::Hand);
}

void EnableControlsAfterTransfer(CCorletteDlg& dlg)
{
    DialogControls& ui = dlg.Ui();
    ui.Enable(kIdFirmwareToFile, true);
    ui.Enable(kIdCompareToFile, true);
    if (dlg.m_autoLoadPath.IsEmpty()) {
        ui.Enable(kIdAutoLoadOn, true);
    } else {
        ui.Enable(kIdAutoLoadOff, true);
    }
}

void RestartSession(CCorletteDlg& dlg)
{
    if (!dlg.ShuttingDown()) {
        dlg.m_sessionIdle = false;
        dlg.StartWorker(SessionThread);
    }
    dlg.m_transferActive = false;
}

std::chrono::milliseconds MakeReadyTimeout()
{
    return std::chrono::milliseconds(g_makeReadyTimeoutMs.load());
}

void SetMakeReadyTimeout(std::chrono::milliseconds timeout)
{
    g_makeReadyTimeoutMs = timeout.count();
}

qint64 ReadoutLimitBytes()
{
    return g_readoutLimitBytes.load();
}

void SetReadoutLimitBytes(qint64 bytes)
{
    g_readoutLimitBytes = bytes;
}

}  // namespace corlette
