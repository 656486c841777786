// Device detection: ProbeThread floods the open port with the probe while SearchThread listens for a
// bootloader's answer ('l' from a PIC32 device, a "BOOT " line from a ZEZ device).
#include <algorithm>
#include <iterator>
#include <thread>
#include <vector>

#include "corlette/engine/controller_shared.h"
#include "corlette/engine/control_ids.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/text_search.h"

namespace corlette {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint8_t kProbe[] = {'B', 'o', 'O', 't', '\r'};
constexpr size_t kProbeLength = sizeof kProbe;
constexpr uint8_t kPic32Answer = 0x6C;  // 'l'
constexpr size_t kClosingBurstProbes = 500;
constexpr auto kProbeThreadExitBound = 3s;

// Keeps a writer from running ahead of the line. A write on a COM port returns once its bytes are on the
// wire; a pseudo-terminal or an adapter's buffer takes them at once and would queue seconds of probes in
// front of the next command. Allows a few tens of milliseconds of lead: the writer hands over at most one
// step of line time at once and, once the lead is more than one step, sleeps until it is one step again, so
// that the next step still fits under the bound.
class LinePacer {
public:
    explicit LinePacer(uint32_t baudRate)
        : m_byteTime(std::chrono::nanoseconds(10'000'000'000LL / std::max<uint32_t>(baudRate, 300)))
    {
    }

    /// How many bytes the line carries in one step, the most that one write should hand over.
    size_t StepBytes() const { return static_cast<size_t>(kStep / m_byteTime); }

    /// Counts bytes handed to the port; sleeps (and returns true) when the writer is too far ahead of the
    /// line.
    bool Sent(size_t bytes)
    {
        const auto now = Clock::now();
        if (m_lineFree < now) {
            m_lineFree = now;  // the line has been idle: no credit for the past
        }
        m_lineFree += m_byteTime * static_cast<int64_t>(bytes);
        if (m_lineFree - now > kLead - kStep) {
            std::this_thread::sleep_until(m_lineFree - (kLead - kStep));
            return true;
        }
        return false;
    }

private:
    static constexpr std::chrono::nanoseconds kLead = 24ms;
    static constexpr std::chrono::nanoseconds kStep = kLead / 2;
    std::chrono::nanoseconds m_byteTime;
    Clock::time_point m_lineFree{};
};

// The probe flood in as few writes as the pace allows: each write holds the probes that the line carries in
// one pacing step, whole probes only. Every write is a system call, and on a real UART one that may also
// start the transmitter: five bytes a write would keep much of a core busy.
class ProbeFlood {
public:
    ProbeFlood(platform::SerialPort& port, uint32_t baudRate) : m_port(port), m_pacer(baudRate)
    {
        const size_t perWrite = std::max<size_t>(1, m_pacer.StepBytes() / kProbeLength);
        for (size_t i = 0; i < perWrite; ++i) {
            m_batch.insert(m_batch.end(), std::begin(kProbe), std::end(kProbe));
        }
    }

    size_t ProbesPerWrite() const { return m_batch.size() / kProbeLength; }

    /// Writes `probes` probes (at most ProbesPerWrite) in one write; false when the line did not take them
    /// all.
    bool Write(size_t probes)
    {
        const size_t bytes = std::min(probes, ProbesPerWrite()) * kProbeLength;
        return m_port.Write(m_batch.data(), bytes) == bytes;
    }

    /// Waits while the writes are too far ahead of the line; true when it waited.
    bool Pace(size_t probes) { return m_pacer.Sent(std::min(probes, ProbesPerWrite()) * kProbeLength); }

private:
    platform::SerialPort& m_port;
    LinePacer m_pacer;
    std::vector<uint8_t> m_batch;
};

// Whether a run of `probes` probes, the first of them counted as `count` by an 8-bit counter, holds the one
// that the counter counts as 0.
bool HoldsCounterWrap(uint8_t count, size_t probes)
{
    return count == 0 || count + probes > 256;
}

}  // namespace

void ProbeThread(CCorletteDlg& dlg)
{
    if (Shared(dlg).m_disconnecting) {
        Shared(dlg).m_probeRunning = false;
        return;
    }
    ++Shared(dlg).m_probeThreads;
    dlg.WriteDiagnosticLabel();
    ProbeFlood flood(Shared(dlg).m_hPort, Shared(dlg).m_lineBaud);
    const size_t perWrite = flood.ProbesPerWrite();
    uint8_t count = 0;
    // The device row is asked of the dialog once per stretch of line time rather than for each of the 2300
    // probes a second: every question is a round trip to the user-interface thread, and the row cannot change
    // during a search (dropping the device list down ends it).
    int row = dlg.DeviceRow();
    while (Shared(dlg).m_searching && !dlg.ShuttingDown() && !Shared(dlg).m_hPort.Lost()) {
        // The write is bounded: a line whose other end does not read never holds this thread for long.
        flood.Write(perWrite);
        // Row 0 pauses 1 ms after the first probe and after every 256th one from then on; here after the
        // write that holds it, and a pacing sleep that follows anyway is that pause.
        const bool pauseDue = row == kRowPic32 && HoldsCounterWrap(count, perWrite);
        count = static_cast<uint8_t>(count + perWrite);
        if (flood.Pace(perWrite)) {
            row = dlg.DeviceRow();
        } else if (pauseDue) {
            std::this_thread::sleep_for(1ms);
        }
    }
    --Shared(dlg).m_probeThreads;
    dlg.WriteDiagnosticLabel();
    Shared(dlg).m_probeRunning = false;
}

void SearchThread(CCorletteDlg& dlg)
{
    auto reportIdle = [&dlg] {
        // The probe thread may still be in its last write; the port is handed on only after it has left.
        const auto deadline = Clock::now() + kProbeThreadExitBound;
        while (Shared(dlg).m_probeRunning && !dlg.ShuttingDown() && Clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        Shared(dlg).m_searchIdle = true;
    };
    if (Shared(dlg).m_disconnecting) {
        Shared(dlg).m_searching = false;
        reportIdle();
        return;
    }
    ++Shared(dlg).m_probeThreads;
    dlg.WriteDiagnosticLabel();
    DialogControls& ui = dlg.Ui();
    ui.Enable(kIdFirmwareToFile, false);
    ui.Enable(kIdCompareToFile, false);
    ui.Enable(kIdPortList, true);
    ui.Enable(kIdDeviceList, true);
    ui.Enable(kIdStopStart, true);
    ui.SetText(kIdStatusLine, dlg.Say(text::kStatusSearching));
    dlg.ShowDeviceInfo(std::u16string());
    ui.ProgressSetRange(0, 200);
    ui.ProgressSetPos(0);
    ui.ProgressSetStep(1);

    std::u16string collected;
    while (Shared(dlg).m_searching && !dlg.ShuttingDown()) {
        if (Shared(dlg).m_hPort.Lost()) {
            // The port has gone away: the search ends, and the timer takes the port in hand (OnPortLost).
            Shared(dlg).m_searching = false;
            break;
        }
        collected.clear();
        uint8_t byte = 0;
        // Each pass reads until the line is quiet; a line that never falls quiet ends the pass after a bound.
        const auto passEnd = Clock::now() + CCorletteDlg::kReadUntilQuietBound;
        auto reading = [&] {
            return !dlg.ShuttingDown() && Clock::now() < passEnd && Shared(dlg).m_hPort.ReadByte(byte);
        };
        if (dlg.DeviceRow() == kRowPic32) {
            ui.ProgressStepIt();
            // Every byte is examined as it arrives; the read goes on until the line is quiet.
            while (reading()) {
                if (byte == kPic32Answer) {
                    Shared(dlg).m_sessionRequest = true;
                    Shared(dlg).m_searching = false;
                }
            }
        } else {
            const int position = ui.ProgressPos();
            ui.ProgressSetPos(position < 180 ? position + 20 : 0);
            while (reading()) {
                // Leading control characters (and bytes from 0x80 up) are dropped.
                if (collected.empty() && static_cast<int8_t>(byte) <= 0x1F) {
                    continue;
                }
                collected.push_back(platform::DeviceByteToChar(byte));
            }
            if (!Shared(dlg).m_hPort.Lost()) {
                dlg.WorkerWait(500ms);
            }
            if (Contains(collected, u"BOOT ")) {
                Shared(dlg).m_searching = false;
                Shared(dlg).m_sessionRequest = true;
            }
        }
    }
    if (!collected.empty()) {
        dlg.ShowDeviceInfo(collected);
    }
    --Shared(dlg).m_probeThreads;
    dlg.WriteDiagnosticLabel();
    Shared(dlg).m_sessionPolls = 0;

    if (Shared(dlg).m_hPort.IsOpen() && !Shared(dlg).m_hPort.Lost() && !Shared(dlg).m_deviceListOpen && !dlg.ShuttingDown()) {
        if (dlg.DeviceRow() == kRowPic32) {
            ProbeFlood flood(Shared(dlg).m_hPort, Shared(dlg).m_lineBaud);
            for (size_t left = kClosingBurstProbes; left > 0 && !dlg.ShuttingDown();) {
                const size_t probes = std::min(left, flood.ProbesPerWrite());
                // A line that takes nothing ends the burst instead of holding it for many write time-outs.
                if (!flood.Write(probes)) {
                    break;
                }
                flood.Pace(probes);
                left -= probes;
            }
        }
        dlg.WorkerWait(300ms);
    }
    reportIdle();
}

}  // namespace corlette
