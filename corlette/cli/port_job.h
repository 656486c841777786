#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <mutex>
#include <optional>

#include "corlette/cli/cli_options.h"
#include "corlette/cli/device_record.h"
#include "corlette/cli/station.h"
#include "corlette/cli/terminal_controls.h"
#include "corlette/engine/vocabulary.h"

namespace corlette {
class CorletteEngine;
struct EngineView;
}

namespace corlette::cli {

class WireTrace;

/// What a progress display shows of one port.
struct PortProgress {
    std::u16string port;
    std::u16string status;  ///< the dialog's status line
    bool transferring = false;
    int percent = -1;  ///< -1: unknown (readout)
    std::int64_t bytes = 0;
    std::int64_t total = 0;  ///< the file's bytes (load, verify); 0: unknown
    double bytesPerSecond = 0;
    double secondsLeft = -1;  ///< -1: unknown
    bool done = false;
};

/// One port of a run: its own engine and terminal controls, driven from one thread that plays the dialog's
/// user-interface thread: it runs the engine's ticks and gives the commands a technician would (arming the
/// file, "Firmware -> File", "Compare to File", "Disconnect" between two devices of a station), so the device
/// sees what the dialog would send.
class PortJob {
public:
    /// `trace`: where the conversation with the device goes (-v), or null.
    PortJob(const Options& options, std::string portPath, Station& station, WireTrace* trace = nullptr);
    PortJob(const PortJob&) = delete;
    PortJob& operator=(const PortJob&) = delete;

    /// Runs the command on this port to its end; call on the port's own thread.
    void Run();
    /// Thread-safe.
    PortProgress Progress();

private:
    enum class Wait { Done, TimedOut, Interrupted, PortFailed, PortGone };
    enum class Transfer { None, Load, Readout, Verify };

    void RunInfo(CorletteEngine& engine);
    void RunLoads(CorletteEngine& engine);
    void RunReadout(CorletteEngine& engine);
    void RunVerify(CorletteEngine& engine);
    /// load --dry-run: the device identified and the file tested against it; nothing is sent of the file.
    void RunDryRun(CorletteEngine& engine);
    /// --reset: once the session that follows the command runs, the device is reset so that it starts its
    /// firmware; what that did goes into the record's report.
    void ResetAfter(CorletteEngine& engine, DeviceRecord& record);

    /// Ticks until `done` holds, Ctrl+C, or `deadline`.
    template <typename Predicate>
    Wait TickUntil(CorletteEngine& engine, Predicate done,
                   std::optional<std::chrono::steady_clock::time_point> deadline);
    /// Waits for a device to switch on in its bootloader and identify itself (`untilLoad`: and for the armed
    /// load to start); a port that is missing is tried again meanwhile, as a technician would pick it again.
    /// A session that has gone on for long without either also ends the wait, and so does a port that waiting
    /// will not bring (PortFailed, with the reason in m_portProblem). A port that goes away meanwhile ends
    /// the wait of a one-shot command (PortGone); a station waits for it to come back, which the engine
    /// watches for by itself.
    Wait WaitForDevice(CorletteEngine& engine, std::optional<std::chrono::steady_clock::time_point> deadline,
                       bool untilLoad = false);
    /// The device of the session has reported its identification (a PIC32 device its menu).
    bool Identified(const EngineView& view) const;
    /// Runs a transfer the engine has started until it has handed the port back; whether the copy command
    /// into the chip went out meanwhile.
    bool FollowTransfer(CorletteEngine& engine, Transfer kind);
    /// A PIC32 load after its copy command: the session that follows asks for the menu, which shows how the
    /// copy into the chip went. The record stays ok only when it says the update succeeded.
    void ConfirmUpdate(CorletteEngine& engine, DeviceRecord& record);
    /// Waits for a device to identify itself; its record, or nothing when the wait ended otherwise (a record
    /// of the failure has been published then).
    std::optional<DeviceRecord> AwaitDevice(CorletteEngine& engine);
    /// "Compare to File" with the command's file during the session, and the device's verdict; the bytes sent.
    std::int64_t Compare(CorletteEngine& engine, DeviceRecord& record);
    /// A record of a device whose work Ctrl+C cut short; `copyStarted`: the chip may hold the new firmware.
    void MarkInterrupted(DeviceRecord& record, bool copyStarted);
    std::u16string NoDeviceReason(CorletteEngine& engine) const;
    DeviceRecord NewRecord(CorletteEngine& engine);
    void Fail(DeviceRecord& record, const std::u16string& reason);
    /// A transfer that left no outcome (it never started): the first error box raised meanwhile is the
    /// reason.
    void FailOnBoxes(DeviceRecord& record);
    void Finish(DeviceRecord& record, std::chrono::steady_clock::time_point started);

    const Options& m_options;
    const std::string m_path;
    Station& m_station;
    WireTrace* const m_trace;
    TerminalControls m_controls;
    int m_devicesSeen = 0;
    std::u16string m_portProblem;  // why the port cannot be opened, after Wait::PortFailed

    std::mutex m_mutex;  // guards the progress fields below
    Transfer m_transfer = Transfer::None;
    std::chrono::steady_clock::time_point m_transferStart;
    std::int64_t m_transferBytes = 0;  // of blocks or chunks sent in the running load or verify
    bool m_done = false;
};

}  // namespace corlette::cli
