#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "corlette/engine/dialog_host.h"
#include "corlette/win32/window_thread_caller.h"

namespace corlette::win32 {

/// The main dialog, template 102 with menu 129, as a Windows dialog built from the shared template data. It
/// owns the controller (`CCorletteDlg`) and is the controller's way to the controls: a DialogControls call
/// from a worker reaches this thread as a sent message and the worker waits for it. The dialog's events go
/// to the controller's handlers through the host.
class CorletteDialog : public DialogHost {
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
    bool ComboSelect(int id, int row) override;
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

protected:
    // DialogHost
    bool OnWindowThread() const override { return m_caller.OnWindowThread(); }
    bool HandOverClosed() const override { return m_caller.IsClosed(); }
    void CloseHandOver() override;
    void PostProgressRefresh() override;
    void PaintProgress(const ProgressNumbers& numbers) override;
    void EndWindow(int result) override;

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(int id, int notification);
    bool OnSysCommand(WPARAM command);
    bool OnPaint();
    void AddMenus();
    /// Esc, the close box (IDCANCEL) and Enter (IDOK) end the dialog, except while a transfer runs (a readout
    /// may be stopped by Esc and the close box).
    void RequestEnd(int result);
    HWND Control(int id) const;
    void UpdateSelectionMirror(int id);

    HWND m_dialog = nullptr;
    HICON m_hIcon = nullptr;
    HICON m_smallIcon = nullptr;
    HMENU m_menu = nullptr;
    WindowThreadCaller m_caller;

    std::optional<int> m_result;
    bool m_shown = false;
};

}  // namespace corlette::win32
