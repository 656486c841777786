#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "corlette/engine/dialog_controls.h"
#include "corlette/engine/progress_numbers.h"
#include "corlette/win32/window_thread_caller.h"

namespace corlette {
class CCorletteDlg;
class ProfileSettings;
}  // namespace corlette

namespace corlette::win32 {

/// The main dialog, template 102 with menu 129, as a Windows dialog built from the shared template data. It
/// owns the controller (`CCorletteDlg`) and is the controller's way to the controls: a DialogControls call
/// from a worker reaches this thread as a sent message and the worker waits for it. The dialog's events go
/// to the controller's handlers.
class CorletteDialog : public DialogControls {
public:
    CorletteDialog();
    ~CorletteDialog() override;
    CorletteDialog(const CorletteDialog&) = delete;
    CorletteDialog& operator=(const CorletteDialog&) = delete;

    /// Creates the dialog, runs it until it ends and returns its result (IDOK or IDCANCEL).
    int Run();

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
    MessageResult MessageBox(const std::u16string& text, const std::u16string& caption, MessageButtons buttons,
                             MessageIcon icon) override;
    std::u16string ChooseFile(const FileDialogRequest& request) override;
    bool RunAboutBox(const std::u16string& deviceText) override;
    int ControlWidth(int id) override;
    int TextWidth(int id, const std::u16string& text) override;
    void CheckLanguageItem(int index) override;
    void StartTimer(int id, int periodMs) override;
    void Wait(std::chrono::milliseconds duration) override;
    void ExitProcess(int code) override;

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(int id, int notification);
    bool OnSysCommand(WPARAM command);
    bool OnPaint();
    void OnTimerMessage(int id);
    void AddMenus();
    /// Runs a handler of the controller; a dialog end asked for meanwhile happens once it has returned.
    void Dispatch(const std::function<void(CCorletteDlg&)>& handler);
    /// Esc, the close box (IDCANCEL) and Enter (IDOK) end the dialog, except while a transfer runs (a readout
    /// may be stopped by Esc and the close box).
    void RequestEnd(int result);
    void End(int result);
    void ShutDownController();
    HWND Control(int id) const;
    void UpdateSelectionMirror(int id);

    /// Changes the bar's state from any thread without waiting for this one. A worker's change is shown by
    /// the timer's ticks (or one posted refresh while no timer runs), so that a search's hundred steps a
    /// second cost neither a hundred round trips to this thread nor a hundred paints.
    void ChangeProgress(const std::function<void(ProgressNumbers&)>& change);
    void ApplyProgress();
    void ShowChangedProgress();

    HWND m_dialog = nullptr;
    HICON m_hIcon = nullptr;
    HICON m_smallIcon = nullptr;
    HMENU m_menu = nullptr;
    WindowThreadCaller m_caller;
    std::unique_ptr<ProfileSettings> m_profile;
    std::unique_ptr<CCorletteDlg> m_controller;

    mutable std::mutex m_progressMutex;
    ProgressNumbers m_progress;
    std::atomic<bool> m_progressChanged{false};
    std::atomic<bool> m_progressRefreshPosted{false};
    std::atomic<bool> m_ticking{false};
    static constexpr int kTicksPerProgressRefresh = 2;
    int m_ticksSinceProgressShown = 0;
    /// The lists' selections as this thread last saw them, for workers that ask for the device row many
    /// times a second without a round trip.
    std::atomic<int> m_portListRow{-1};
    std::atomic<int> m_deviceListRow{-1};

    int m_handlerDepth = 0;
    int m_waitDepth = 0;  ///< waits on this thread in progress: no timer tick runs inside one
    std::optional<int> m_deferredResult;
    std::optional<int> m_result;
    bool m_shown = false;
};

}  // namespace corlette::win32
