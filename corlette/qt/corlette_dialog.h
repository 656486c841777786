#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/dialog_units.h"
#include "corlette/engine/dialog_controls.h"
#include "corlette/engine/progress_numbers.h"
#include "corlette/qt/gui_thread_caller.h"

class QAction;
class QMenu;
class QMenuBar;
class QProgressBar;
class QTimer;

namespace corlette {

class CCorletteDlg;
class ProfileSettings;

/// The main dialog, template 102, with menu 129. It owns the controller (`CCorletteDlg`) and is the controller's
/// way to the controls: every DialogControls call from a worker runs on the user-interface thread while the
/// worker waits. The dialog's events go to the controller's handlers.
class CorletteDialog : public QDialog, public DialogControls {
    Q_OBJECT
public:
    /// Builds the dialog and its controller (with the QSettings profile of the application's name) and
    /// initialises both.
    explicit CorletteDialog(QWidget* parent = nullptr);
    ~CorletteDialog() override;

    CCorletteDlg* Controller() { return m_controller.get(); }
    /// Control of template 102 by id, or nullptr.
    QWidget* Control(int id) const;
    QList<QWidget*> Controls() const { return m_controls; }
    /// The area the template's dialog units measure (below the menu bar).
    QWidget* ClientArea() const { return m_client; }
    QMenuBar* MenuBar() const { return m_menuBar; }
    /// Item 0 ("&Deutsch") or 1 ("&English") of the language menu.
    QAction* LanguageAction(int index) const;
    /// The menu that stands in for the system menu (context menu of the dialog, Alt+Space).
    QMenu* SystemMenu() const { return m_systemMenu; }
    platform::DialogBaseUnits BaseUnits() const { return m_units; }

    /// A system-menu command: the Info item (16) opens the plain Info dialog.
    void OnSysCommand(int command);
    /// Puts the dialog into closing mode: the timers stop and workers' calls return at once.
    void BeginClosing();
    bool IsClosing() const { return m_caller.IsClosed(); }
    int PendingWorkerCalls() const { return m_caller.PendingCalls(); }
    /// Replaces the ending of the process by ExitProcess (for tests).
    void SetExitHandler(std::function<void(int)> handler) { m_exitHandler = std::move(handler); }

    /// Ends the modal run. The controller is destroyed first (its workers joined); when a handler of the
    /// controller is still running, the end waits until it has returned.
    void done(int result) override;
    /// Esc and the close box (reject) and Enter (accept) end the dialog, except while a transfer runs (a
    /// readout may be stopped by Esc and the close box).
    void accept() override;
    void reject() override;

    // DialogControls
    void SetText(int id, const std::u16string& text) override;
    std::u16string Text(int id) override;
    void Enable(int id, bool enabled) override;
    bool IsEnabled(int id) override;
    void Show(int id, bool visible) override;
    bool IsVisible(int id) override;
    void SetFocus(int id) override;
    void ComboReset(int id) override;
    int ComboAdd(int id, const std::u16string& text) override;
    int ComboCount(int id) override;
    std::u16string ComboRowText(int id, int row) override;
    int ComboSelection(int id) override;
    bool ComboSelect(int id, int row) override;
    void ProgressSetRange(int low, int high) override;
    void ProgressSetPos(int pos) override;
    int ProgressPos() override;
    void ProgressSetStep(int step) override;
    void ProgressStepIt() override;
    MessageResult MessageBox(const std::u16string& text, const std::u16string& caption,
                             MessageButtons buttons, MessageIcon icon) override;
    std::u16string ChooseFile(const FileDialogRequest& request) override;
    bool RunAboutBox(const std::u16string& deviceText) override;
    int ControlWidth(int id) override;
    int TextWidth(int id, const std::u16string& text) override;
    void CheckLanguageItem(int index) override;
    void StartTimer(int id, int periodMs) override;
    void Wait(std::chrono::milliseconds duration) override;
    void ExitProcess(int code) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildMenu();
    void BuildSystemMenu();
    void ConnectEvents();
    /// Runs a handler of the controller; a dialog end asked for meanwhile happens once it has returned.
    void Dispatch(const std::function<void(CCorletteDlg&)>& handler);
    void ShutDownController();
    /// True (after telling the user) when a running transfer forbids ending the dialog now; `closing` (Esc,
    /// the close box) asks whether to stop a running readout instead.
    bool EndRefused(bool closing);
    void ApplyProgress();

    QMenuBar* m_menuBar = nullptr;
    QMenu* m_systemMenu = nullptr;
    QWidget* m_client = nullptr;
    QList<QWidget*> m_controls;
    std::map<int, QWidget*> m_controlsById;  ///< the first control of each id, as a search in template order finds
    QList<QAction*> m_languageActions;
    QProgressBar* m_progressBar = nullptr;
    platform::DialogBaseUnits m_units;
    /// Changes the bar's state from any thread without waiting for this one. A worker's change is shown by the
    /// timer's ticks, so that a search's hundred steps a second cost neither a hundred round trips to this
    /// thread nor a hundred paints.
    void ChangeProgress(const std::function<void(ProgressNumbers&)>& change);
    void ShowChangedProgress();
    mutable std::mutex m_progressMutex;
    ProgressNumbers m_progress;
    std::atomic<bool> m_progressChanged{false};
    std::atomic<bool> m_progressRefreshPosted{false};
    std::atomic<bool> m_ticking{false};  ///< a timer of the controller runs
    static constexpr int kTicksPerProgressRefresh = 2;
    int m_ticksSinceProgressShown = 0;
    /// The lists' selections as this thread last set them, for workers that ask for the device row many
    /// times a second without a round trip.
    std::atomic<int> m_portListRow{-1};
    std::atomic<int> m_deviceListRow{-1};
    std::map<int, QTimer*> m_timers;
    std::function<void(int)> m_exitHandler;
    GuiThreadCaller m_caller{this};
    std::unique_ptr<ProfileSettings> m_profile;
    std::unique_ptr<CCorletteDlg> m_controller;
    int m_handlerDepth = 0;
    /// Waits on this thread in progress: no timer tick runs inside one.
    int m_waitDepth = 0;
    std::optional<int> m_deferredResult;
    bool m_shown = false;
};

}  // namespace corlette
