#pragma once

#include <windows.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "larkspan/engine/device_session.h"
#include "larkspan/engine/larkspan_exchanges.h"
#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/engine/larkspan_ui.h"
#include "larkspan/engine/text_table.h"
#include "larkspan/engine/window_layout.h"
#include "larkspan/engine/window_workflow.h"
#include "larkspan/win32/file_choice.h"

namespace larkspan::win32 {

/// Window class of the main window.
inline constexpr const wchar_t* kWindowClass = L"Larkspan";
/// The status bar under the controls: why a command waits or was refused during an exchange.
inline constexpr int kStatusBarId = 900;
/// The command Esc gives in the window (as in a dialog).
inline constexpr int kEscapeCommand = IDCANCEL;

/// The main window: fields, language box, buttons and menus at their fixed places; it runs every command on
/// its own thread and serves the exchanges with the device.
class MainWindow : public LarkspanUi, private WorkflowWindow {
public:
    MainWindow(HINSTANCE instance, LarkspanSettings& settings, DeviceSession& session, std::ostream& diag);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    /// Registers the window class; false when that failed.
    static bool registerClass(HINSTANCE instance);
    /// Creates and shows the window; false when it could not be created.
    bool create(int showMode);
    /// Sets the big and small icon from `iconFile` when it is there, else the built-in icon; a file that
    /// gives no icon of a size is reported in a box per icon.
    void loadIcons(const std::wstring& iconFile);
    /// Takes the keyboard messages of the window (Tab between the fields, Esc); true when `msg` was handled.
    bool translateDialogKeys(MSG& msg);
    HWND handle() const { return m_window; }

    // LarkspanUi
    void showBox(BoxKind kind, const std::u16string& text) override;
    bool confirmUpload(const std::u16string& text) override;
    std::u16string fieldText(int id) override;
    void setFieldText(int id, const std::u16string& text) override;
    void setCaption(int id, const std::u16string& text) override;
    std::optional<std::u16string> chooseUploadFile() override;
    std::optional<std::u16string> chooseDownloadFile() override;
    void pump(bool repaint) override;
    void restart() override;
    bool stopRequested() override { return m_workflow.stopRequested(); }
    void settingsNotSaved() override;

private:
    // WorkflowWindow
    void exchangeRunning(bool running, bool fieldsInUse) override;
    bool askYesNo(const std::u16string& question) override;
    void refuse(const std::u16string& notice) override;
    void flushCaptions() override;
    void showAbout() override;
    void startNewInstance() override;
    void closeWindow() override;
    void closeFromMenu() override;
    void exitProgram() override { PostQuitMessage(0); }

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void buildMenus();
    void buildControls();
    /// The font of `place` at the window's DPI: the GUI font, or a new field font added to `made`.
    HFONT fontFor(const ControlPlace& place, std::vector<HFONT>& made) const;
    /// Gives a label whose wrapped text needs more height than its place the height it needs, as far as the
    /// room below it allows.
    void growLabels();
    /// Lays the window out anew at `dpi` in the frame `suggested` (WM_DPICHANGED).
    void changeDpi(int dpi, const RECT& suggested);
    static void deleteFonts(const std::vector<HFONT>& fonts, HFONT guiFont, bool ownGuiFont);
    /// Runs the command with `id` of a button, a menu item or a field's notification `code`.
    void command(int id, int code);
    void fieldChanged(int id);
    void languageChosen(bool listClosing);
    void showStatus(const std::u16string& text);
    /// The status line without a passing word: empty, or the standing notice.
    void clearStatus();
    void switchLanguage(int row);
    int messageBox(const std::u16string& text, const char* title, UINT style);
    void updateCursor();
    HWND control(int id) const { return GetDlgItem(m_window, id); }
    std::u16string tr(TextNumber number) const { return text(m_language, number); }

    HINSTANCE m_instance;
    LarkspanSettings& m_settings;
    DeviceSession& m_session;
    Language m_language;
    LarkspanExchanges m_exchanges;
    WindowWorkflow m_workflow;
    HWND m_window = nullptr;
    HMENU m_menu = nullptr;
    /// The DPI the controls are laid out and their fonts made for.
    int m_dpi = kDesignDpi;
    /// One Arial font per control that uses it, deleted with the window.
    std::vector<HFONT> m_fonts;
    /// The GUI font at m_dpi: the stock font at the system DPI, else one of ours (m_ownGuiFont).
    HFONT m_guiFont = nullptr;
    bool m_ownGuiFont = false;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    FileChoice m_files;
    /// Captions set during an exchange wait here for the next frame.
    std::map<int, std::u16string> m_pendingCaptions;
    DWORD m_lastRepaint = 0;
    bool m_switching = false;
    /// A notice that stays in the status line (the settings are not saved); empty while there is none.
    std::u16string m_standingStatus;
    /// While a box waits for the user during an exchange, the pointer is the normal one.
    int m_boxesOpen = 0;
};

}  // namespace larkspan::win32
