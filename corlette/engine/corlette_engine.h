#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corlette/engine/control_store.h"
#include "corlette/engine/corlette_dlg.h"
#include "corlette/engine/device_identification.h"
#include "corlette/engine/transfer_outcome.h"
#include "platform/serial/serial_port.h"

namespace corlette {

/// What the main dialog shows of the engine at one moment, for a front end without widgets.
struct EngineView {
    bool english = false;         ///< the dialog speaks English (else German)
    bool sessionActive = false;   ///< a device is connected and polled
    bool transferActive = false;  ///< a load, readout or verify holds the port
    bool loadStarting = false;    ///< the armed load starts at the next tick
    bool readoutStarting = false; ///< a readout asks for its file or starts at the next tick
    bool sessionIdle = true;      ///< no session thread is in a poll
    bool searching = false;       ///< the probe looks for a device
    bool searchIdle = true;       ///< no detection thread uses the port
    std::u16string armedFile;     ///< the armed file's full path, as the file dialog gave it (empty: none)
    /// No port is chosen, or the chosen one could not be opened since it was chosen.
    bool portMissing = false;
    /// The open port has gone away (an adapter pulled out); the engine notices it within a tick.
    bool portLost = false;
    /// The chosen port's full path, as the COM list shows it chosen (empty: none).
    std::u16string portPath;
    bool portOpen = false;  ///< the chosen port is held open (no other program can take it)
    /// The port that went away and is watched for its return, which resumes the search on it (empty: none).
    std::u16string lostPortPath;
    std::uint32_t portLosses = 0;  ///< how often the port has gone away since the start
    /// Menu polls of the current session, and the reply the last one stored (read in this order: each poll
    /// stores its reply before it counts itself).
    std::uint8_t sessionPolls = 0;
    std::u16string deviceReply;
    /// Bytes of blocks and chunks sent to the device so far.
    std::uint64_t bulkBytesWritten = 0;
    DeviceIdentification identification;
    /// The last load, readout or verify since the command that started it.
    TransferOutcome transferOutcome;
    std::u16string status;  ///< the status line
    ControlStore::Progress progress;
    /// A file is armed for the automatic load.
    bool FileArmed() const { return !armedFile.empty(); }
    bool operator==(const EngineView&) const = default;
};

/// The Corlette engine behind typed commands, for a front end that has no dialog of its own (the terminal):
/// it owns the controller on a ControlStore and plays the dialog's user-interface thread. Every call but
/// View, Shown and StopTransfer is made on that one thread; the controller's own waits and hand-overs run as the
/// dialog's would.
class CorletteEngine {
public:
    /// The dialog's timer period.
    static constexpr std::chrono::milliseconds kTickPeriod{50};

    /// `ui` gets the device list of the dialog when it has none.
    CorletteEngine(ControlStore& ui, ProfileSettings& profile, TransferThreads transfers,
                   TransferLimits limits = {});
    /// Stops and joins every worker and closes the port.
    ~CorletteEngine();
    CorletteEngine(const CorletteEngine&) = delete;
    CorletteEngine& operator=(const CorletteEngine&) = delete;

    // ---- Set-up ----
    /// Lists this port besides the system's (a simulator's pseudo-terminal), as QV_EXTRA_SERIAL_PORTS does.
    void AlsoListPort(const std::string& path);
    /// Serves only this port (listed even when the system does not list it) and touches no other.
    void ServeOnlyPort(const std::string& path);
    /// Leaves out the pauses the window makes before its first search (it lets a port it had open settle):
    /// for a front end that starts on a port nobody had open, so that the first probe goes out at once.
    /// Call before Start.
    void SkipStartPauses();
    /// `observer` sees every byte of the conversation with the device on the port of the sessions and
    /// transfers, on the thread that moved it (the port's own worker threads). Call before Start.
    void SetWireObserver(platform::SerialPort::WireObserver observer);
    /// The same for several ports.
    void ServeOnlyPorts(const std::vector<std::string>& paths);
    /// The dialog's start: its initial set-up, then the window shown, which picks the port and the
    /// language the profile names.
    void Start();
    /// One tick of the timer, then the rest of its period; notifies the observer when the view changed.
    void RunTick();
    /// One tick of the timer without the pause after it, for a driver that keeps its own pace (RunTick's
    /// 50 ms would blur a measurement); notifies the observer as RunTick does.
    void Tick();
    /// Called on the ticking thread with the new view whenever it differs from the last one.
    void SetObserver(std::function<void(const EngineView&)> observer);
    /// The ports that can be opened now (full paths), as the COM list would list them.
    std::vector<std::u16string> OpenablePorts();

    // ---- Commands: what a technician does in the dialog ----
    /// Picks the COM-list row named `name` from a fresh list, as after restoring the window; false when the
    /// list has no such row.
    bool ChoosePort(const std::u16string& name);
    void ChooseDeviceRow(int row);
    /// The device row as a technician picks it in the dialog: the list opened, the row chosen, the list
    /// closed, which stores the row in the profile.
    void PickDeviceRow(int row);
    /// Arms the file the front end's file dialog gives for the automatic load, and disarms it.
    void ArmFile();
    void DisarmFile();
    /// "Firmware -> File" and "Compare to File" with the file the front end's file dialog gives.
    void ReadOut();
    void Compare();
    /// The Disconnect button.
    void Disconnect();
    /// Ends the session as the Disconnect button does, with a menu question right before the reset of a
    /// PIC32 device, which is reset only when it answers (a board taken away since its last poll would look
    /// finished, and the next board would get the reset). False when it did not answer.
    bool DisconnectIfAnswering();
    /// The bootloader's reset command to the device of the session, so that it starts its firmware: as
    /// DisconnectIfAnswering. False when no session is active or the device did not answer.
    bool ResetDevice();
    /// Stop/Start.
    void StopStart();
    /// Stops a running load, readout or verify at its next block. Any thread.
    void StopTransfer();
    void SetLanguage(bool english);
    /// The Help button: the help text of the dialog's language in a box.
    void ShowHelp();
    /// The Info button: the About box with the device line; leaving it other than by OK reveals the
    /// diagnostic line.
    void ShowInfo();

    // ---- What the user sees ----
    /// Any thread (it reads only what the workers share too), e.g. a worker's wait that follows a transfer.
    EngineView View();
    /// The status line and the progress bar as `ui` shows them; any thread, also once the engine is gone.
    static EngineView Shown(ControlStore& ui);

private:
    ControlStore& m_ui;
    CCorletteDlg m_dlg;
    std::function<void(const EngineView&)> m_observer;
    EngineView m_lastView;
};

}  // namespace corlette
