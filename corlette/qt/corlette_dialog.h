#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <map>

#include "qt/dialog_units.h"
#include "corlette/engine/dialog_host.h"
#include "corlette/qt/gui_thread_caller.h"

class QAction;
class QMenu;
class QMenuBar;
class QProgressBar;
class QTimer;

namespace corlette {

/// The main dialog, template 102, with menu 129. It owns the controller (`CCorletteDlg`) and is the controller's
/// way to the controls: every DialogControls call from a worker runs on the user-interface thread while the
/// worker waits. The dialog's events go to the controller's handlers through the host.
class CorletteDialog : public QDialog, public DialogHost {
    Q_OBJECT
public:
    /// Builds the dialog and its controller (with the QSettings profile of the application's name) and
    /// initialises both.
    explicit CorletteDialog(QWidget* parent = nullptr);
    ~CorletteDialog() override;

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
    bool ComboSelect(int id, int row) override;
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

    // DialogHost
    bool OnWindowThread() const override { return m_caller.OnContextThread(); }
    bool HandOverClosed() const override { return m_caller.IsClosed(); }
    void CloseHandOver() override;
    void PostProgressRefresh() override;
    void PaintProgress(const ProgressNumbers& numbers) override;
    void EndWindow(int result) override;
    int WindowComboSelection(int id) override;

private:
    void BuildMenu();
    void BuildSystemMenu();
    void ConnectEvents();

    QMenuBar* m_menuBar = nullptr;
    QMenu* m_systemMenu = nullptr;
    QWidget* m_client = nullptr;
    QList<QWidget*> m_controls;
    std::map<int, QWidget*> m_controlsById;  ///< the first control of each id, as a search in template order finds
    QList<QAction*> m_languageActions;
    QProgressBar* m_progressBar = nullptr;
    platform::DialogBaseUnits m_units;
    std::map<int, QTimer*> m_timers;
    std::function<void(int)> m_exitHandler;
    GuiThreadCaller m_caller{this};
    bool m_shown = false;
};

}  // namespace corlette
