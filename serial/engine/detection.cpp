// Device detection: ProbeThread floods the open port with the probe while SearchThread listens for a
// bootloader's answer ('l' from a PIC32 device, a "BOOT " line from a ZEZ device).
#include <thread>

#include "serial/engine/control_ids.h"
#include "serial/engine/corlette_dlg.h"

namespace corlette {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint8_t kProbe[] = {'B', 'o', 'O', 't', '\r'};
constexpr size_t kProbeLength = sizeof kProbe;
constexpr uint8_t kPic32Answer = 0x6C;  // 'l'
constexpr int kClosingBurstProbes = 500;
constexpr auto kProbeThreadExitBound = 3s;

// Keeps a writer from running ahead of the line. A write on a COM port returns once its bytes are on the
// wire; a pseudo-terminal or an adapter's buffer takes them at once and would queue seconds of probes in
// front of the next command. Allows a few tens of milliseconds of lead, so that the writer sleeps only now and
// then (every sleep is a wake-up that costs more than the probes written in between).
class LinePacer {
public:
    explicit LinePacer(uint32_t baudRate)
        : m_byteTime(std::chrono::nanoseconds(10'000'000'000LL / std::max<uint32_t>(baudRate, 300)))
    {
    }

    /// Counts bytes handed to the port; sleeps (and returns true) when the writer is too far ahead of the
    /// line.
    bool Sent(size_t bytes)
    {
        const auto now = Clock::now();
        if (m_lineFree < now) {
            m_lineFree = now;  // the line has been idle: no credit for the past
        }
        m_lineFree += m_byteTime * static_cast<int64_t>(bytes);
        if (m_lineFree - now > kLead) {
            std::this_thread::sleep_until(m_lineFree - kLead / 2);
            return true;
        }
        return false;
    }

private:
    static constexpr auto kLead = 24ms;
    std::chrono::nanoseconds m_byteTime;
    Clock::time_point m_lineFree{};
};

}  // namespace

void ProbeThread(CCorletteDlg& dlg)
{
    if (dlg.m_disconnecting) {
        dlg.m_probeRunning = false;
        return;
    }
    ++dlg.m_probeThreads;
    dlg.WriteDiagnosticLabel();
    LinePacer pacer(dlg.m_lineBaud);
    uint8_t count = 0;
    // The device row is asked of the dialog once per stretch of line time rather than for each of the 2300
    // probes a second: every question is a round trip to the user-interface thread, and the row cannot change
    // during a search (dropping the device list down ends it).
    int row = dlg.DeviceRow();
    while (dlg.m_searching && !dlg.ShuttingDown()) {
        // The write is bounded: a line whose other end does not read never holds this thread for long.
        dlg.m_hPort.Write(kProbe, kProbeLength);
        if (row == kRowPic32 && count++ == 0) {
            std::this_thread::sleep_for(1ms);
        }
        if (pacer.Sent(kProbeLength)) {
            row = dlg.DeviceRow();
        }
    }
    --dlg.m_probeThreads;
    dlg.WriteDiagnosticLabel();
    dlg.m_probeRunning = false;
}

void SearchThread(CCorletteDlg& dlg)
{
    auto reportIdle = [&dlg] {
        // The probe thread may still be in its last write; the port is handed on only after it has left.
        const auto deadline = Clock::now() + kProbeThreadExitBound;
        while (dlg.m_probeRunning && !dlg.ShuttingDown() && Clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        dlg.m_searchIdle = true;
    };
    if (dlg.m_disconnecting) {
        dlg.m_searching = false;
        reportIdle();
        return;
    }
    ++dlg.m_probeThreads;
    dlg.WriteDiagnosticLabel();
    DialogControls& ui = dlg.Ui();
    ui.Enable(kIdFirmwareToFile, false);
    ui.Enable(kIdCompareToFile, false);
    ui.Enable(kIdPortList, true);
    ui.Enable(kIdDeviceList, true);
    ui.Enable(kIdStopStart, true);
    ui.SetText(kIdStatusLine, dlg.Say(text::kStatusSearching));
    dlg.ShowDeviceInfo(QString());
    ui.ProgressSetRange(0, 200);
    ui.ProgressSetPos(0);
    ui.ProgressSetStep(1);

    QString collected;
    while (dlg.m_searching && !dlg.ShuttingDown()) {
        collected.clear();
        uint8_t byte = 0;
        // Each pass reads until the line is quiet; a line that never falls quiet ends the pass after a bound.
        const auto passEnd = Clock::now() + CCorletteDlg::kReadUntilQuietBound;
        auto reading = [&] {
            return !dlg.ShuttingDown() && Clock::now() < passEnd && dlg.m_hPort.ReadByte(byte);
        };
        if (dlg.DeviceRow() == kRowPic32) {
            ui.ProgressStepIt();
            // Every byte is examined as it arrives; the read goes on until the line is quiet.
            while (reading()) {
                if (byte == kPic32Answer) {
                    dlg.m_sessionRequest = true;
                    dlg.m_searching = false;
                }
            }
        } else {
            const int position = ui.ProgressPos();
            ui.ProgressSetPos(position < 180 ? position + 20 : 0);
            while (reading()) {
                // Leading control characters (and bytes from 0x80 up) are dropped.
                if (collected.isEmpty() && static_cast<int8_t>(byte) <= 0x1F) {
                    continue;
                }
                collected.append(ByteToChar(byte));
            }
            dlg.WorkerWait(500ms);
            if (collected.contains(QStringLiteral("BOOT "))) {
                dlg.m_searching = false;
                dlg.m_sessionRequest = true;
            }
        }
    }
    if (!collected.isEmpty()) {
        dlg.ShowDeviceInfo(collected);
    }
    --dlg.m_probeThreads;
    dlg.WriteDiagnosticLabel();
    dlg.m_sessionPolls = 0;

    if (dlg.m_hPort.IsOpen() && !dlg.m_deviceListOpen && !dlg.ShuttingDown()) {
        if (dlg.DeviceRow() == kRowPic32) {
            LinePacer pacer(dlg.m_lineBaud);
            for (int i = 0; i < kClosingBurstProbes && !dlg.ShuttingDown(); ++i) {
                // A line that takes nothing ends the burst instead of holding it for 500 write time-outs.
                if (dlg.m_hPort.Write(kProbe, kProbeLength) != kProbeLength) {
                    break;
                }
                pacer.Sent(kProbeLength);
            }
        }
        dlg.WorkerWait(300ms);
    }
    reportIdle();
}

}  // namespace corlette
