#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "corlette/engine/dialog_command.h"
#include "corlette/engine/progress_controls.h"

namespace corlette {

class CCorletteDlg;
class ProfileSettings;
struct TransferThreads;


/// What the main dialog does the same on every system, under its widgets: it owns the controller and runs
/// its handlers (an end asked for meanwhile waits until the outermost has returned), refuses the end while a
/// transfer runs, runs the timer's ticks, shows the workers' progress at a bounded rate, and mirrors the two
/// lists' selections for workers. A dialog derived from it keeps its widgets, its hand-over to the window's
/// thread and its painting, and gives them through the hooks below.
class DialogHost : public ProgressControls {
public:
    /// How the user asked to end the dialog: Enter (the dialog's OK), or Esc and the close box (Cancel).
    enum class EndRequest { Ok, Cancel };

    DialogHost();
    /// A derived dialog shuts the controller down in its own destructor: the controller's workers call it.
    ~DialogHost() override;
    DialogHost(const DialogHost&) = delete;
    DialogHost& operator=(const DialogHost&) = delete;

    /// Lists these port paths besides the system's (tests and simulators).
    void AlsoListPorts(std::vector<std::string> paths);

    /// Puts the dialog into closing mode: no progress refresh is posted any more, the timers stop and
    /// workers' calls return at once.
    void BeginClosing();

    /// A selection row of the port or device list (mirrored for workers); any other id asks the window.
    int ComboSelection(int id) final;
    static bool IsMirroredList(int id);

    /// The command of a push button's or menu item's id (none for any other id).
    static std::optional<DialogCommand> CommandOf(int id);
    /// What happens to the port or the device list.
    enum class ListEvent { DropDown, CloseUp, SelChange };
    /// The command of `event` on list `id`, which IsMirroredList accepts.
    static DialogCommand ListCommand(int id, ListEvent event);

protected:
    /// Builds the controller over this dialog with `profile`, running the firmware transfers `transfers`.
    void CreateController(std::unique_ptr<ProfileSettings> profile, TransferThreads transfers);
    /// Closing mode, then the controller goes away (its workers joined).
    void ShutDownController();

    /// Runs `handler` on the controller as RunCommand does (nothing once it has gone).
    void Dispatch(const std::function<void(CCorletteDlg&)>& handler);
    /// Runs the controller's handler of `command` (nothing once it has gone); a dialog end asked for
    /// meanwhile happens once the outermost handler has returned.
    void RunCommand(DialogCommand command);
    /// The dialog's initial set-up, once its widgets exist.
    void RunInitDialog();
    /// The window was shown (`visible`) or hidden; `status` is the system's reason (0: by the program).
    void RunShowWindow(bool visible, int status);
    /// True (after telling the user) when a running transfer forbids this end now. A load or verify refuses
    /// every end; Esc and the close box ask whether to stop a running readout instead.
    bool EndRefused(EndRequest request);
    /// Ends the dialog with `result`: at once, or once the running handler has returned.
    void End(int result);

    /// A tick of the controller's timer `id`: the progress every other tick, then the controller's OnTimer
    /// unless a wait on the window's thread is in progress.
    void OnTick(int id);
    /// The window's timer runs: workers' progress waits for its ticks from now on.
    void TimerStarted() { m_ticking = true; }
    /// A wait on the window's thread: no tick runs the controller while one exists. It is a pause of the
    /// handler that waits (Compare to File gives the ending session its time while nothing else may take
    /// the port).
    class TickPause {
    public:
        explicit TickPause(DialogHost& host) : m_host(host) { ++m_host.m_waitDepth; }
        ~TickPause() { --m_host.m_waitDepth; }
        TickPause(const TickPause&) = delete;
        TickPause& operator=(const TickPause&) = delete;

    private:
        DialogHost& m_host;
    };

    /// A list's row as the window's thread has just set or seen it (below 0: none).
    void MirrorSelection(int id, int row);

    /// Shows the bar's numbers now (window's thread).
    void ApplyProgress();
    /// Shows them when a worker has changed them since they were last shown (window's thread).
    void ShowChangedProgress();
    /// The refresh PostProgressRefresh asked for has arrived (window's thread).
    void ProgressRefreshArrived();

    // ---- What the window gives ----
    virtual bool OnWindowThread() const = 0;
    /// Workers' calls are no longer served.
    virtual bool HandOverClosed() const = 0;
    /// Stops the window's timers and closes the hand-over: calls waiting and to come return at once.
    virtual void CloseHandOver() = 0;
    /// From a worker: have ProgressRefreshArrived called on the window's thread soon, without waiting.
    virtual void PostProgressRefresh() = 0;
    virtual void PaintProgress(const ProgressNumbers& numbers) = 0;
    /// The dialog goes away with `result`; the controller is gone by now.
    virtual void EndWindow(int result) = 0;
    /// A combo box's selection other than the mirrored lists'.
    virtual int WindowComboSelection(int /*id*/) { return -1; }

private:
    void OnProgressChanged() override;

    std::unique_ptr<ProfileSettings> m_profile;
    std::unique_ptr<CCorletteDlg> m_controller;
    int m_handlerDepth = 0;
    int m_waitDepth = 0;
    std::optional<int> m_deferredResult;

    std::atomic<bool> m_progressChanged{false};
    std::atomic<bool> m_progressRefreshPosted{false};
    std::atomic<bool> m_ticking{false};  ///< a timer of the controller runs
    static constexpr int kTicksPerProgressRefresh = 2;
    int m_ticksSinceProgressShown = 0;
    /// The lists' selections as the window's thread last set or saw them, for workers that ask for the
    /// device row many times a second without a round trip.
    std::atomic<int> m_portListRow{-1};
    std::atomic<int> m_deviceListRow{-1};
};

}  // namespace corlette
