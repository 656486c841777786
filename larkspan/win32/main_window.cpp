#include "larkspan/win32/main_window.h"

#include <commctrl.h>

#include <array>

#include "larkspan/engine/window_layout.h"
#include "larkspan/win32/about_dialog.h"
#include "larkspan/win32/window_dpi.h"
#include "platform/text/text.h"

namespace larkspan::win32 {

namespace {

/// At most one repaint per screen frame while a transfer runs.
constexpr DWORD kFrameMilliseconds = 16;
/// How long the word about a refused command stays in the status bar.
constexpr UINT kBusyNoticeMilliseconds = 5000;
constexpr UINT_PTR kBusyNoticeTimer = 1;
/// Messages the pump takes at most in one call, so that a flood of input cannot hold an exchange.
constexpr int kPumpMessageLimit = 64;

// The cast relies on wchar_t being 16 bits wide, as it is on Windows. The pointer leads into the
// buffer of text, so with a temporary it is valid only to the end of the calling expression.
const wchar_t* wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string wideToText(const wchar_t* text, size_t length)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

std::u16string windowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    // One more than the length, as GetWindowTextW also writes the closing null. The result is cut
    // to what was copied, since the reported length may exceed the text.
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, buffer.data(), length + 1);
    return wideToText(buffer.data(), static_cast<size_t>(std::max(copied, 0)));
}

std::u16string fromUtf8(const std::string& text)
{
    return platform::Utf8ToUtf16(text);
}

DWORD styleOf(const ControlPlace& place)
{
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (place.tabStop) {
        style |= WS_TABSTOP;
    }
    switch (place.kind) {
        case ControlKind::Label:
            return style | SS_LEFT;
        case ControlKind::Field:
            style |= WS_BORDER;
            return place.autoScroll ? style | ES_AUTOHSCROLL | ES_AUTOVSCROLL : style;
        case ControlKind::PasswordField:
            // a password of the longest length the login takes can be typed in full
            return style | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL;
        case ControlKind::LanguageBox:
            return style | CBS_DROPDOWN | WS_VSCROLL;
        case ControlKind::Button:
            return style | BS_PUSHBUTTON;
    }
    return style;
}

const wchar_t* classOf(ControlKind kind)
{
    switch (kind) {
        case ControlKind::Label:
            return L"STATIC";
        case ControlKind::Field:
        case ControlKind::PasswordField:
            return L"Edit";
        case ControlKind::LanguageBox:
            return L"COMBOBOX";
        case ControlKind::Button:
            return L"BUTTON";
    }
    return L"STATIC";
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, LarkspanSettings& settings, DeviceSession& session,
                       std::ostream& diag)
    : m_instance(instance),
      m_settings(settings),
      m_session(session),
      m_language(settings.english() ? Language::English : Language::German),
      m_exchanges(session, settings, m_language, *this, diag),
      m_workflow(*this, session, settings, m_language, diag, exchangeRunner(m_exchanges),
                 [this] { pump(false); })
{
}

MainWindow::~MainWindow()
{
    if (m_window != nullptr) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    deleteFonts(m_fonts, m_guiFont, m_ownGuiFont);
    if (m_bigIcon != nullptr) {
        DestroyIcon(m_bigIcon);
    }
    if (m_smallIcon != nullptr) {
        DestroyIcon(m_smallIcon);
    }
}

bool MainWindow::registerClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &MainWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hIconSm = LoadIconW(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour given in place of a brush is its index plus one: COLOR_SCROLLBAR is 0, and a
    // plain 0 would mean no background brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_SCROLLBAR + 1));
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass) != 0;
}

bool MainWindow::create(int showMode)
{
    const std::u16string title = fromUtf8(kWindowTitle);
    // the monitor is not known before the window exists: its size at the system DPI first
    const int dpi = systemDpi();
    m_window = CreateWindowExW(0, kWindowClass, wide(title), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               scaledToDpi(kClientWidth, dpi), scaledToDpi(kClientHeight, dpi), nullptr, nullptr,
                               m_instance, this);
    if (m_window == nullptr) {
        return false;
    }
    if (m_dpi != dpi) {
        SetWindowPos(m_window, nullptr, 0, 0, scaledToDpi(kClientWidth, m_dpi), scaledToDpi(kClientHeight, m_dpi),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(m_window, showMode);
    UpdateWindow(m_window);
    return true;
}

// Ties the window handle to its object, which create passes as the creation parameter. WM_NCCREATE
// sets m_window at once, since WM_CREATE needs it before CreateWindowExW has returned. Messages
// that come earlier, or after the user data is cleared, find no object and get the default
// handling.
LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<MainWindow*>(create->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_CREATE:
            buildMenus();
            buildControls();
            return 0;
        case WM_COMMAND:
            command(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_SIZE:
            SendMessageW(control(kStatusBarId), WM_SIZE, 0, 0);
            return 0;
        case WM_DPICHANGED:
            // moved to a monitor of another scale, or the scale changed: the system suggests the new frame
            changeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_TIMER:
            if (wParam == kBusyNoticeTimer) {
                KillTimer(m_window, kBusyNoticeTimer);
                clearStatus();
            }
            return 0;
        case WM_SETCURSOR:
            if (m_workflow.busy() && m_boxesOpen == 0 && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, IDC_WAIT));
                return TRUE;
            }
            break;
        case WM_CLOSE:
            // while an exchange runs, it ends first, at once when the user stops it
            if (m_workflow.closeRequested()) {
                DestroyWindow(m_window);
            }
            return 0;
        case WM_DESTROY:
            m_session.closeDevice();
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY: {
            HWND window = m_window;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            m_window = nullptr;
            return DefWindowProcW(window, message, wParam, lParam);
        }
        case WM_LBUTTONDOWN:
            return 0;
        default:
            break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

void MainWindow::buildMenus()
{
    m_menu = CreateMenu();
    for (const MenuPopup& popup : menuPopups()) {
        HMENU items = CreatePopupMenu();
        for (const MenuItem& item : popup.items) {
            AppendMenuW(items, MF_STRING, static_cast<UINT_PTR>(item.id), wide(tr(item.textNumber)));
        }
        AppendMenuW(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(items), wide(tr(popup.textNumber)));
    }
    SetMenu(m_window, m_menu);
}

void MainWindow::buildControls()
{
    m_dpi = windowDpi(m_window);
    m_guiFont = guiFontAtDpi(m_dpi, m_ownGuiFont);
    for (const ControlPlace& table : controlPlaces()) {
        const ControlPlace place = placeAtDpi(table, m_dpi);
        std::u16string initial;
        switch (place.initial) {
            case InitialText::TableText:
                initial = tr(place.textNumber);
                break;
            case InitialText::Host:
                initial = fromUtf8(m_settings.host);
                break;
            case InitialText::PortText:
                initial = fromUtf8(m_settings.portText);
                break;
            case InitialText::Login:
                initial = fromUtf8(m_settings.login);
                break;
            case InitialText::Empty:
            case InitialText::LanguageRows:
                break;
        }
        HWND child = CreateWindowExW(0, classOf(place.kind), wide(initial), styleOf(place), place.x, place.y,
                                     place.width, place.height, m_window,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.id)), m_instance,
                                     nullptr);
        if (child == nullptr) {
            continue;
        }
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(place, m_fonts)), FALSE);
        if (place.kind == ControlKind::LanguageBox) {
            for (const char16_t* row : kLanguageRows) {
                SendMessageW(child, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
            }
            SendMessageW(child, CB_SETCURSEL, m_settings.english() ? kEnglishRow : 0, 0);
        }
    }
    HWND status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)), m_instance,
                                  nullptr);
    if (status != nullptr) {
        SendMessageW(status, WM_SETFONT, reinterpret_cast<WPARAM>(m_guiFont), FALSE);
    }
    growLabels();
    if (!m_settings.writable) {
        settingsNotSaved();
    }
}

HFONT MainWindow::fontFor(const ControlPlace& place, std::vector<HFONT>& made) const
{
    if (place.font != ControlFont::Field) {
        return m_guiFont;
    }
    HFONT font = CreateFontW(scaledToDpi(kFieldFontHeight, m_dpi), 0, 0, 0, 0, FALSE, FALSE, FALSE, ANSI_CHARSET,
                             0, 0, 0, 0, reinterpret_cast<const wchar_t*>(kFieldFontFace));
    made.push_back(font);
    return font;
}

void MainWindow::growLabels()
{
    for (const ControlPlace& table : controlPlaces()) {
        if (table.kind != ControlKind::Label) {
            continue;
        }
        const ControlPlace place = placeAtDpi(table, m_dpi);
        HWND label = control(place.id);
        HDC dc = label != nullptr ? GetDC(label) : nullptr;
        if (dc == nullptr) {
            continue;
        }
        const std::u16string shown = windowText(label);
        const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
        // measured as the static control draws it: words wrapped in its width
        RECT needed{0, 0, place.width, 0};
        DrawTextW(dc, wide(shown), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
        SelectObject(dc, previous);
        ReleaseDC(label, dc);
        const int room = scaledToDpi(roomBottom(table), m_dpi) - place.y;
        const int height = std::min(static_cast<int>(needed.bottom), room);
        if (height > place.height) {
            SetWindowPos(label, nullptr, 0, 0, place.width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

void MainWindow::changeDpi(int dpi, const RECT& suggested)
{
    if (dpi <= 0) {
        return;
    }
    m_dpi = dpi;
    std::vector<HFONT> oldFonts = std::move(m_fonts);
    m_fonts.clear();
    const HFONT oldGuiFont = m_guiFont;
    const bool ownedOldGuiFont = m_ownGuiFont;
    m_guiFont = guiFontAtDpi(m_dpi, m_ownGuiFont);
    for (const ControlPlace& table : controlPlaces()) {
        const ControlPlace place = placeAtDpi(table, m_dpi);
        HWND child = control(place.id);
        if (child == nullptr) {
            continue;
        }
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fontFor(place, m_fonts)), TRUE);
        SetWindowPos(child, nullptr, place.x, place.y, place.width, place.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendMessageW(control(kStatusBarId), WM_SETFONT, reinterpret_cast<WPARAM>(m_guiFont), TRUE);
    growLabels();
    SetWindowPos(m_window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control(kStatusBarId), WM_SIZE, 0, 0);
    // the controls hold the new fonts now
    deleteFonts(oldFonts, oldGuiFont, ownedOldGuiFont);
    InvalidateRect(m_window, nullptr, TRUE);
}

void MainWindow::deleteFonts(const std::vector<HFONT>& fonts, HFONT guiFont, bool ownGuiFont)
{
    for (HFONT font : fonts) {
        DeleteObject(font);
    }
    if (ownGuiFont) {
        DeleteObject(guiFont);
    }
}

void MainWindow::loadIcons(const std::wstring& iconFile)
{
    const bool fromFile = GetFileAttributesW(iconFile.c_str()) != INVALID_FILE_ATTRIBUTES;
    const auto load = [&](int side) {
        // the file's image of that size, or one scaled from another of its images
        HANDLE icon = fromFile ? LoadImageW(nullptr, iconFile.c_str(), IMAGE_ICON, side, side, LR_LOADFROMFILE)
                               : LoadImageW(m_instance, MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, 0);
        return static_cast<HICON>(icon);
    };
    m_bigIcon = load(32);
    m_smallIcon = load(16);
    if (m_bigIcon == nullptr) {
        showBox(BoxKind::Error, u"Could not load large icon!");
    } else {
        SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
    }
    if (m_smallIcon == nullptr) {
        showBox(BoxKind::Error, u"Could not load small icon!");
    } else {
        SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));
    }
}

// True means IsDialogMessageW has already processed the message, so the caller must not dispatch
// it again. Messages of other windows are left alone.
bool MainWindow::translateDialogKeys(MSG& msg)
{
    if (m_window == nullptr || (msg.hwnd != m_window && !IsChild(m_window, msg.hwnd))) {
        return false;
    }
    // Tab and Shift+Tab between the fields; Esc becomes the command kEscapeCommand, as in a dialog
    return IsDialogMessageW(m_window, &msg) != FALSE;
}

void MainWindow::command(int id, int code)
{
    switch (id) {
        case kConnectButton:
        case kConnectItem:
        case kUploadButton:
        case kUploadItem:
        case kDownloadButton:
        case kDownloadItem:
        case kExitButton:
        case kExitItem:
        case kAboutItem:
            m_workflow.command(id);
            return;
        case kEscapeCommand:
            m_workflow.escape();
            return;
        case kHostField:
        case kPortField:
        case kLoginField:
            if (code == EN_CHANGE) {
                fieldChanged(id);
            }
            return;
        case kLanguageBox:
            if (code == CBN_SELCHANGE) {
                languageChosen(false);
            } else if (code == CBN_CLOSEUP) {
                languageChosen(true);
            }
            return;
        default:
            return;
    }
}

void MainWindow::fieldChanged(int id)
{
    m_workflow.fieldChanged(id, platform::Utf16ToUtf8(windowText(control(id))));
}

void MainWindow::languageChosen(bool listClosing)
{
    HWND box = control(kLanguageBox);
    const int inUse = m_language == Language::English ? kEnglishRow : 0;
    const auto row = static_cast<int>(SendMessageW(box, CB_GETCURSEL, 0, 0));
    if (row == CB_ERR || m_switching) {
        return;
    }
    // Browsing the open list with the arrow keys changes the selection at every step: the choice counts
    // when the list closes on another row. A selection with the list closed is a choice at once.
    if (!listClosing && SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0) != FALSE) {
        return;
    }
    if (listClosing && row == inUse) {
        return;
    }
    switchLanguage(row);
}

void MainWindow::exchangeRunning(bool running, bool fieldsInUse)
{
    if (!running) {
        KillTimer(m_window, kBusyNoticeTimer);
        clearStatus();
    }
    updateCursor();
    for (const int id : {kHostField, kPortField, kLoginField, kPasswordField}) {
        SendMessageW(control(id), EM_SETREADONLY, fieldsInUse ? TRUE : FALSE, 0);
    }
    if (running) {
        m_lastRepaint = GetTickCount();
    }
}

void MainWindow::updateCursor()
{
    POINT point{};
    GetCursorPos(&point);
    HWND under = WindowFromPoint(point);
    const bool overWindow = under == m_window || IsChild(m_window, under);
    if (!overWindow) {
        return;
    }
    SetCursor(LoadCursorW(nullptr, m_workflow.busy() && m_boxesOpen == 0 ? IDC_WAIT : IDC_ARROW));
}

bool MainWindow::askYesNo(const std::u16string& question)
{
    return messageBox(question, kNotionTitle, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void MainWindow::refuse(const std::u16string& notice)
{
    MessageBeep(MB_ICONWARNING);
    showStatus(notice);
}

void MainWindow::showAbout()
{
    if (!showAboutDialog(m_instance, m_window)) {
        showBox(BoxKind::Notion, fromUtf8(kWindowTitle));
    }
}

// SetTimer with the same id restarts a running timer, so the latest notice gets its full 5
// seconds: two notices 3 seconds apart clear 8 seconds after the first.
void MainWindow::showStatus(const std::u16string& text)
{
    SetWindowTextW(control(kStatusBarId), wide(text));
    SetTimer(m_window, kBusyNoticeTimer, kBusyNoticeMilliseconds, nullptr);
}

void MainWindow::clearStatus()
{
    SetWindowTextW(control(kStatusBarId), wide(m_standingStatus));
}

void MainWindow::settingsNotSaved()
{
    // said once; it stays, and a word about a refused command covers it only for a while
    const std::u8string path = m_settings.settingsPath.u8string();
    m_standingStatus =
        fillText(kSettingsNotSavedText.In(m_language), {fromUtf8(std::string(path.begin(), path.end()))});
    clearStatus();
}

void MainWindow::switchLanguage(int row)
{
    std::u16string chosen;
    HWND box = control(kLanguageBox);
    const auto length = SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
    if (length != CB_ERR && length >= 0) {
        std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
        const auto copied =
            SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buffer.data()));
        if (copied != CB_ERR) {
            chosen = wideToText(buffer.data(), static_cast<size_t>(copied));
        }
    }
    m_switching = true;
    const LanguageSwitch result = m_workflow.chooseLanguage(chosen == kLanguageRows[kEnglishRow]);
    if (result == LanguageSwitch::Switched) {
        return;
    }
    // the window stays in the language in use
    SendMessageW(box, CB_SETCURSEL, m_language == Language::English ? kEnglishRow : 0, 0);
    m_switching = false;
    if (result == LanguageSwitch::NotSaved) {
        settingsNotSaved();
    }
}

void MainWindow::startNewInstance()
{
    // our own executable by its full path, in the start directory; never a program found by a relative name
    std::wstring program(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        if (length == 0) {
            return;
        }
        if (length < program.size()) {
            program.resize(length);
            break;
        }
        if (program.size() >= 32768) {
            return;
        }
        program.resize(program.size() * 2);
    }
    // the start directory again, where the same rule finds the same settings
    const std::wstring startDir = m_settings.startDir.wstring();
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       startDir.empty() ? nullptr : startDir.c_str(), &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

void MainWindow::restart()
{
    m_workflow.restart();
}

void MainWindow::closeFromMenu()
{
    PostMessageW(m_window, WM_CLOSE, 0, 0);
}

// Sends rather than posts, so when no exchange runs, the window and its controls are gone when
// this returns. Callers must not use a control afterwards.
void MainWindow::closeWindow()
{
    if (m_window != nullptr) {
        SendMessageW(m_window, WM_CLOSE, 0, 0);
    }
}

// Applies the held captions. Boxes and file dialogs call it before they open, so that the window
// behind them is up to date while they wait.
void MainWindow::flushCaptions()
{
    for (const auto& [id, caption] : m_pendingCaptions) {
        SetWindowTextW(control(id), wide(caption));
    }
    m_pendingCaptions.clear();
}

// MessageBoxW runs a message loop of its own, so handlers of this window can run before it
// returns. m_boxesOpen is a count, not a flag, because a second box can open over the first; the
// wait pointer comes back only when the last has closed.
int MainWindow::messageBox(const std::u16string& text, const char* title, UINT style)
{
    flushCaptions();
    ++m_boxesOpen;
    updateCursor();
    const std::u16string caption = fromUtf8(title);
    const int answer = MessageBoxW(m_window, wide(text), wide(caption), style);
    --m_boxesOpen;
    updateCursor();
    return answer;
}

void MainWindow::showBox(BoxKind kind, const std::u16string& text)
{
    const bool error = kind == BoxKind::Error;
    messageBox(text, error ? kErrorTitle : kNotionTitle, MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

bool MainWindow::confirmUpload(const std::u16string& text)
{
    return messageBox(text, kNotionTitle, MB_OKCANCEL) == IDOK;
}

std::u16string MainWindow::fieldText(int id)
{
    return windowText(control(id));
}

// On an edit field this sends EN_CHANGE, so a new host, port or login passes through fieldChanged
// like typed text.
void MainWindow::setFieldText(int id, const std::u16string& text)
{
    SetWindowTextW(control(id), wide(text));
}

void MainWindow::setCaption(int id, const std::u16string& text)
{
    if (m_workflow.busy()) {
        m_pendingCaptions[id] = text;
        return;
    }
    SetWindowTextW(control(id), wide(text));
}

std::optional<std::u16string> MainWindow::chooseUploadFile()
{
    flushCaptions();
    ++m_boxesOpen;
    updateCursor();
    std::optional<std::u16string> path = m_files.chooseUpload(m_window);
    --m_boxesOpen;
    updateCursor();
    return path;
}

std::optional<std::u16string> MainWindow::chooseDownloadFile()
{
    flushCaptions();
    ++m_boxesOpen;
    updateCursor();
    std::optional<std::u16string> path = m_files.chooseDownload(m_window);
    --m_boxesOpen;
    updateCursor();
    return path;
}

// Stands in for the main loop while an exchange holds the thread, so a handler called from here
// can ask for a stop or refuse a command before the exchange goes on.
void MainWindow::pump(bool repaint)
{
    MSG msg;
    for (int taken = 0; taken < kPumpMessageLimit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++taken) {
        if (msg.message == WM_QUIT) {
            // the main loop ends the program once the exchange has returned
            PostQuitMessage(static_cast<int>(msg.wParam));
            // Without leaving here, the loop would keep taking out the WM_QUIT it has just posted.
            break;
        }
        if (translateDialogKeys(msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF8 to 8 it
    // gives 16, which is enough for a repaint.
    if (repaint && m_window != nullptr && GetTickCount() - m_lastRepaint >= kFrameMilliseconds) {
        flushCaptions();
        RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        m_lastRepaint = GetTickCount();
    }
}

}  // namespace larkspan::win32
