#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corlette/engine/device_identification.h"
#include "corlette/engine/dialog_command.h"
#include "corlette/engine/dialog_controls.h"
#include "corlette/engine/profile_settings.h"
#include "corlette/engine/shared_value.h"
#include "corlette/engine/transfer_limits.h"
#include "corlette/engine/transfer_outcome.h"
#include "corlette/engine/vocabulary.h"
#include "platform/serial/serial_port.h"
#include "platform/text/text.h"

namespace corlette {

using Flag = std::atomic<bool>;

class CCorletteDlg;

/// The firmware transfers the controller starts as workers. They live in corlette_transfer, which builds on
/// the engine, so they are handed in when the controller is made.
struct TransferThreads {
    void (*load)(CCorletteDlg&) = nullptr;     ///< LoadToFlashThread
    void (*readout)(CCorletteDlg&) = nullptr;  ///< ReadoutThread
    void (*verify)(CCorletteDlg&) = nullptr;   ///< VerifyThread
};

/// What the controller's handlers and its workers share: the hand-over flags between the activities, the
/// open COM port, the device texts and the chosen paths (initial values as the dialog object is built).
/// Only the controller, the engine and dialog host over it, and its own workers in the engine and the
/// transfer reach it; front ends see the engine's view.
struct ControllerState {
    Flag m_english{false};
    SharedValue<std::u16string> m_deviceReply{text::kNoActiveDevice.german};
    SharedValue<std::u16string> m_autoLoadPath;
    SharedValue<std::u16string> m_readoutPath;
    SharedValue<std::u16string> m_comparePath;
    std::vector<std::u16string> m_portRowPaths;  ///< full port path of each COM-list row, in row order
    SharedValue<std::u16string> m_deviceInfoText;
    platform::SerialPort m_hPort;         ///< the open COM port; closed means "none"
    std::vector<std::u16string> m_lastPortScan;  ///< previous scan result
    std::atomic<uint8_t> m_probeThreads{0};
    std::atomic<uint8_t> m_sessionThreads{0};
    Flag m_deviceListOpen{false};
    Flag m_timerBusy{false};
    Flag m_disconnecting{false};
    Flag m_searching{false};
    Flag m_sessionRequest{false};
    Flag m_sessionActive{false};
    Flag m_sessionIdle{true};
    Flag m_loadRequest{false};
    Flag m_readoutRequest{false};
    Flag m_fileDialogOpen{false};
    Flag m_transferActive{false};
    Flag m_portUnavailable{true};
    Flag m_portListRefreshed{false};
    Flag m_stopped{false};
    Flag m_searchIdle{true};
    std::atomic<uint8_t> m_sessionPolls{0};
    SharedValue<std::u16string> m_portPath;
    /// The probe thread of the current search has not ended yet (the search thread waits for it before it
    /// reports the search idle, so that nobody closes the port under a probe write).
    Flag m_probeRunning{false};
    /// The pauses before the first search are skipped (a front end that starts on one port nobody had open:
    /// there is nothing to let settle). Cleared once the first search has opened the port.
    Flag m_skipStartPauses{false};
    /// Baud rate the port was last configured with (the probe keeps pace with the line).
    std::atomic<uint32_t> m_lineBaud{115200};
    /// Set by a front end to stop a running load, readout or verify at its next block.
    Flag m_cancelTransfer{false};
    /// Bytes of blocks and chunks that went out to the device so far (commands not counted), for a front end
    /// that reports how much a transfer sent.
    std::atomic<uint64_t> m_bulkBytesWritten{0};
    /// The device as the information display last showed it; replaced whenever the display is updated.
    SharedValue<DeviceIdentification> m_identification;
    /// The last load, readout or verify: set by its thread when it starts, as the copy command goes out, and
    /// at its end.
    SharedValue<TransferOutcome> m_transferOutcome;
    /// The port that went away under a search, session or transfer (an adapter pulled out), watched until a
    /// port of that path can be opened again; the search then resumes on it by itself. Empty: none.
    SharedValue<std::u16string> m_lostPortPath;
    /// How often the port has gone away since the start, for a front end that follows it.
    std::atomic<uint32_t> m_portLosses{0};
};

/// The main dialog's controller: it owns the COM port, every hand-over flag between the activities, the
/// device texts and the chosen paths. `OnTimer` is the only scheduler; workers signal back through the flags
/// and change controls through `DialogControls`. It holds no widget.
///
/// Its handlers live with their subsystems: the engine (timer, port, detection, session, information
/// display), the transfer (load, readout, verify) and the dialog shell (file choice, language, help and
/// info).
class CCorletteDlg : private ControllerState {
public:
    CCorletteDlg(DialogControls& ui, ProfileSettings& profile, TransferThreads transfers,
                 TransferLimits limits = {});
    /// Stops and joins every worker before the controller goes away.
    ~CCorletteDlg();
    CCorletteDlg(const CCorletteDlg&) = delete;
    CCorletteDlg& operator=(const CCorletteDlg&) = delete;

    DialogControls& Ui() { return m_ui; }
    ProfileSettings& Profile() { return m_profile; }
    const TransferLimits& Limits() const { return m_limits; }

    // ---- Helpers every part uses ----
    /// The German or English text by the language of this moment.
    std::u16string Say(const Bilingual& text) const;
    /// Selected row of the device list (-1: none, which counts as a row other than 0).
    int DeviceRow();
    /// Writes "b%u i%u" with the two thread counters into the hidden diagnostic label.
    void WriteDiagnosticLabel();
    /// Waits on whatever thread calls it (see DialogControls::Wait).
    void Wait(std::chrono::milliseconds duration);

    /// Waits on a worker thread; returns early with false once the controller is going away.
    bool WorkerWait(std::chrono::milliseconds duration);
    /// UI thread: waits (through Wait, 20 ms at a time, at most `bound`) until no detection thread uses the
    /// port.
    bool WaitForSearchIdle(std::chrono::milliseconds bound = std::chrono::seconds(5));

    /// Starts a worker with the controller as its argument. Workers are joined when the controller goes away;
    /// finished ones are joined at the next start. A time-critical worker runs at raised priority where the
    /// system permits it.
    using WorkerEntry = void (*)(CCorletteDlg&);
    void StartWorker(WorkerEntry entry, bool timeCritical = false);
    /// Workers started and not yet joined (finished ones included until the next start reaps them).
    size_t WorkerCount();
    /// True once the controller is going away: long worker loops end early.
    bool ShuttingDown() const { return m_shuttingDown.load(); }

    // ---- Engine: serial link ----
    /// Port paths listed besides the machine's serial ports and QV_EXTRA_SERIAL_PORTS (tests, simulators).
    void SetExtraPortPaths(std::vector<std::string> paths);
    /// Limits the port scan to these paths, for a front end that serves one given port and must not touch
    /// the others; empty (the dialog) scans every port.
    void SetPortScope(std::vector<std::string> paths);
    /// One entry per candidate port (at most 256): its path when it could be opened exclusively, else empty.
    std::vector<std::u16string> ScanPorts();
    enum class RefreshMode { StartUp, Refresh, ScanOnly };
    void RefreshPortList(RefreshMode mode);
    int OpenPortForSession(const std::u16string& path);   ///< 1 or -1
    int OpenPortForTransfer(const std::u16string& path);  ///< 1 or -1
    void ClosePort();
    /// One-byte reads until a read brings nothing; each byte is appended to `collected` (when given) as one
    /// character by sign extension (0xE4 becomes U+FFE4). A line that does not fall quiet ends the read after
    /// kReadUntilQuietBound.
    void ReadUntilQuiet(std::u16string* collected = nullptr);
    static constexpr std::chrono::seconds kReadUntilQuietBound{5};
    /// Writes a device command one byte per write.
    void SendCommand(const char* command);

    // ---- Engine: information display ----
    void ShowDeviceInfo(const std::u16string& deviceText);

    /// How often WatchForLostPort looks for the port that went away.
    static constexpr std::chrono::seconds kLostPortWatchInterval{1};

private:
    // The state, the handlers and the timer are reached through the engine's commands and the dialog host;
    // the workers in the engine and the transfer reach the state through ControllerInternals, and the
    // controller probe gives the controller's own tests the timer's hand-overs one at a time.
    friend class CorletteEngine;
    friend class DialogHost;
    friend struct ControllerProbe;
    friend struct ControllerInternals;

    /// Runs the handler of `command`.
    void Run(DialogCommand command);

    // ---- Engine: timer and handlers ----
    void OnTimer(int id);
    void OnShowWindow(bool visible, int status);
    bool OnInitDialog();
    void OnStopStart();
    void OnDisconnect();
    /// The Disconnect button's end of the session. With `askPic32First` a PIC32 device is asked for its menu in
    /// place of the first pause and reset only when it answers (a board taken away since its last poll would
    /// look finished, and the next board would get the reset); without it, nothing happens unless a session is
    /// active. False when the device was asked and did not answer.
    bool EndSession(bool askPic32First);
    void OnQuit();
    /// While a load, readout or verify runs, every way of ending the program is refused: says so and
    /// returns true.
    bool RefuseEndDuringTransfer();
    /// Esc and the close box: a load or verify refuses the end as RefuseEndDuringTransfer does; a readout,
    /// which leaves the device as it was, asks whether to stop it, and on OK is told to stop (it keeps the
    /// old file and puts what came beside it) and the end goes ahead. True when the end is refused.
    bool RefuseCloseDuringTransfer();
    void OnPortListDropDown();
    void OnPortListCloseUp();
    void OnPortListSelChange();
    void OnDeviceListDropDown();
    void OnDeviceListCloseUp();
    void OnDeviceListSelChange();
    /// UI thread, once no worker uses the port any more: the port has gone away. Closes it, gives the
    /// controls back as after a fresh start, says "port not available" in the status line (no box: the
    /// person is probably plugging the cable back in), refreshes the COM list and starts watching for the
    /// port's return.
    void OnPortLost();
    /// UI thread: about once a second, whether the port that went away can be opened again; if so it is
    /// chosen again as at start-up and the next tick starts the search. False when it is not time to look.
    bool WatchForLostPort();

    // ---- Dialog shell: file choice and auto-load arming ----
    void OnAutoLoadOn();
    void ChooseAutoLoadFile();
    void OnAutoLoadOff();
    void OnFirmwareToFile();
    void ChooseReadoutFile();
    void OnCompareToFile();

    // ---- Dialog shell: language, help and info ----
    void OnLanguageGerman();
    void OnLanguageEnglish();
    void OnHelp();
    void OnInfo();

    DialogControls& m_ui;
    ProfileSettings& m_profile;
    const TransferThreads m_transferThreads;
    const TransferLimits m_limits;

    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::atomic<bool> m_shuttingDown{false};
    std::mutex m_workersMutex;
    std::list<Worker> m_workers;
    std::mutex m_extraPortsMutex;
    std::vector<std::string> m_extraPortPaths;
    std::vector<std::string> m_portScope;
    std::chrono::steady_clock::time_point m_nextLostPortWatch{};  // UI thread only
};

/// The way of the controller's workers in the engine and the transfer to the state they share with it.
struct ControllerInternals {
    static ControllerState& State(CCorletteDlg& dlg) { return dlg; }
    static const ControllerState& State(const CCorletteDlg& dlg) { return dlg; }
};

// Worker entry points, each taking the controller as its only argument.
void SearchThread(CCorletteDlg& dlg);
void ProbeThread(CCorletteDlg& dlg);
void SessionThread(CCorletteDlg& dlg);

}  // namespace corlette
