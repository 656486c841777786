#include "corlette/win32/corlette_dialog.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "corlette/engine/control_ids.h"
#include "corlette/engine/dialog_templates.h"
#include "corlette/engine/profile_settings.h"
#include "corlette/win32/dialog_template_builder.h"
#include "corlette/transfer/transfer_threads.h"
#include "corlette/win32/info_dialog.h"

namespace corlette::win32 {

namespace {

// Both values share one switch in Handle with WindowThreadCaller::kCallMessage, so the three must
// stay different.
constexpr UINT kStartUpMessage = WM_APP + 2;
constexpr UINT kProgressRefreshMessage = WM_APP + 3;
constexpr size_t kPathBufferLength = 32768;  // the longest path Windows' wide calls take

// wchar_t has 16 bits on Windows, so UTF-16 text passes without conversion. The pointer belongs to
// the string: it must not be kept after the string changes or goes away.
const wchar_t* Wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string FromWide(const wchar_t* text, size_t length)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// The announced length may exceed the real one, so the result is cut to what was actually copied.
// A window without text and a failed query both give an empty string.
std::u16string WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    // One more than the length, for the terminator: a text of 5 units needs a buffer of 6, and the
    // call is told 6.
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    const int copied = GetWindowTextW(window, buffer.data(), length + 1);
    return FromWide(buffer.data(), static_cast<size_t>(std::max(copied, 0)));
}

/// The executable's file name without its extension: the caption of boxes that have none, and the name of
/// the profile's key.
std::u16string ApplicationName()
{
    std::vector<wchar_t> path(kPathBufferLength);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // The call returns the buffer's size when it had to truncate and 0 when it failed; the second
    // case ends in the fixed name below.
    std::u16string name = FromWide(path.data(), std::min<size_t>(length, path.size()));
    const size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos) {
        name.erase(0, slash + 1);
    }
    const size_t dot = name.find_last_of(u'.');
    // Only the last extension goes: "C:\Tools\Load.v2.exe" becomes "Load.v2.exe", then "Load.v2".
    // A name whose only dot comes first is kept whole, since cutting there would leave nothing.
    if (dot != std::u16string::npos && dot > 0) {
        name.erase(dot);
    }
    return name.empty() ? std::u16string(u"Corlette") : name;
}

}  // namespace

CorletteDialog::CorletteDialog() = default;

// The controller goes first, while the window and the members it calls back into still exist.
// After a normal End m_dialog is already null, so the window is not destroyed twice.
CorletteDialog::~CorletteDialog()
{
    ShutDownController();
    if (m_dialog != nullptr) {
        DestroyWindow(m_dialog);
    }
    // LoadImageW without LR_SHARED hands over ownership of the small icon. m_hIcon comes from
    // LoadIconW, which returns a shared icon that must not be destroyed.
    if (m_smallIcon != nullptr) {
        DestroyIcon(m_smallIcon);
    }
}

int CorletteDialog::Run()
{
    // Caption, system menu, modal frame, a taskbar button; centred on the screen.
    static const DialogTemplateBuffer buffer(
        MainDialogTemplate(),
        {WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, WS_EX_APPWINDOW, kAppIcon});
    // WM_INITDIALOG arrives inside this call, so the controller is built and initialised before it
    // returns. The last argument brings `this` to DialogProc.
    const HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), buffer.Get(), nullptr, DialogProc,
                                                   reinterpret_cast<LPARAM>(this));
    if (dialog == nullptr) {
        return -1;
    }
    MSG msg;
    while (!m_result) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // 0 stands for WM_QUIT and -1 for an error. Both leave the loop without a result, and the
        // caller then gets IDCANCEL.
        if (got == 0 || got == -1) {
            break;
        }
        // The dialog is modeless, so Tab, Enter and Esc work only because IsDialogMessageW sees
        // each message first. m_dialog is null once End has run.
        if (m_dialog == nullptr || !IsDialogMessageW(m_dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return m_result.value_or(IDCANCEL);
}

INT_PTR CALLBACK CorletteDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages sent before this one, such as WM_SETFONT, find DWLP_USER still zero and get the
    // default handling.
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* self = reinterpret_cast<CorletteDialog*>(lParam);
        // Set before OnInitDialog, because Control and the message calls made there depend on it.
        self->m_dialog = dialog;
        self->OnInitDialog();
        return FALSE;  // the controller has set the focus itself
    }
    auto* self = reinterpret_cast<CorletteDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return self != nullptr ? self->Handle(message, wParam, lParam) : FALSE;
}

INT_PTR CorletteDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WindowThreadCaller::kCallMessage: m_caller.Serve(lParam); return TRUE;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_SYSCOMMAND: return OnSysCommand(wParam) ? TRUE : FALSE;
    case WM_PAINT: return OnPaint() ? TRUE : FALSE;
    case WM_QUERYDRAGICON: return reinterpret_cast<INT_PTR>(m_hIcon);
    case WM_TIMER: OnTick(static_cast<int>(wParam)); return TRUE;
    case WM_SHOWWINDOW:
        if (lParam == 0) {
            if (wParam != 0 && !m_shown) {
                m_shown = true;
                // The start-up runs once the window is on the screen.
                PostMessageW(m_dialog, kStartUpMessage, 0, 0);
            }
        } else {
            RunShowWindow(wParam != 0, static_cast<int>(lParam));
        }
        return FALSE;
    case kStartUpMessage: RunShowWindow(true, 0); return TRUE;
    case kProgressRefreshMessage: ProgressRefreshArrived(); return TRUE;
    default: return FALSE;
    }
}

void CorletteDialog::OnInitDialog()
{
    m_caller.SetWindow(m_dialog);
    const HWND deviceList = Control(kIdDeviceList);
    for (const char16_t* row : DeviceListRows()) {
        SendMessageW(deviceList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    }
    UpdateSelectionMirror(kIdPortList);
    UpdateSelectionMirror(kIdDeviceList);
    AddMenus();

    const HINSTANCE instance = GetModuleHandleW(nullptr);
    m_hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kAppIcon));
    m_smallIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kAppIcon), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(m_dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_dialog, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(m_smallIcon != nullptr ? m_smallIcon : m_hIcon));
    SetWindowTextW(m_dialog, reinterpret_cast<const wchar_t*>(kMainDialogCaption));

    CreateController(std::make_unique<UserProfile>(ApplicationName()), FirmwareTransfers());
    ApplyProgress();
    RunInitDialog();
}

void CorletteDialog::AddMenus()
{
    // Menu 129 sits above the client area: the window grows by the menu bar; the client keeps its size.
    RECT client{};
    // Measured before SetMenu, because the menu bar takes its height from the client area.
    GetClientRect(m_dialog, &client);
    m_menu = CreateMenu();
    HMENU language = CreatePopupMenu();
    AppendMenuW(language, MF_STRING, kMenuLanguageGerman, reinterpret_cast<const wchar_t*>(kLanguageGermanText));
    AppendMenuW(language, MF_STRING, kMenuLanguageEnglish, reinterpret_cast<const wchar_t*>(kLanguageEnglishText));
    AppendMenuW(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(language),
                reinterpret_cast<const wchar_t*>(kLanguageMenuText));
    // The window now owns the menu and its popup and destroys them with itself, so no DestroyMenu
    // is needed.
    SetMenu(m_dialog, m_menu);
    RECT frame = client;
    // TRUE adds the height of one menu bar row. The result has negative left and top values, hence
    // the subtractions below: a client 300 wide with borders of 3 gives -3 to 303, a width of 306.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(m_dialog, GWL_STYLE)), TRUE,
                       static_cast<DWORD>(GetWindowLongW(m_dialog, GWL_EXSTYLE)));
    SetWindowPos(m_dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The system menu's Info item (string 101); no item and no separator for an empty text.
    const std::u16string infoText = kSysMenuInfoText;
    // FALSE returns this window's own copy of the system menu, which can be extended without
    // touching other windows.
    if (HMENU system = GetSystemMenu(m_dialog, FALSE); system != nullptr && !infoText.empty()) {
        AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(system, MF_STRING, kSysMenuInfoCommand, Wide(infoText));
    }
}

void CorletteDialog::OnCommand(int id, int notification)
{
    if (id == IDOK || id == IDCANCEL) {
        RequestEnd(id);
        return;
    }
    if (IsMirroredList(id)) {
        switch (notification) {
        case CBN_DROPDOWN: RunCommand(ListCommand(id, ListEvent::DropDown)); break;
        case CBN_CLOSEUP:
            UpdateSelectionMirror(id);
            RunCommand(ListCommand(id, ListEvent::CloseUp));
            break;
        case CBN_SELCHANGE:
            UpdateSelectionMirror(id);
            RunCommand(ListCommand(id, ListEvent::SelChange));
            break;
        case CBN_EDITCHANGE: UpdateSelectionMirror(id); break;
        default: break;
        }
        return;
    }
    if (notification != BN_CLICKED) {
        return;
    }
    if (const std::optional<DialogCommand> command = CommandOf(id)) {
        RunCommand(*command);
    }
}

bool CorletteDialog::OnSysCommand(WPARAM command)
{
    // Windows uses the low four bits of the command itself: SC_CLOSE can arrive as 0xF063 and has
    // to be compared as 0xF060. The Info command's own low four bits must therefore be zero.
    if ((command & ~WPARAM{0xF}) != static_cast<WPARAM>(kSysMenuInfoCommand)) {
        return false;  // move, minimise, close and the rest: the default handling
    }
    // The plain Info dialog: no device line, and its way out changes nothing here.
    RunInfoDialog(m_dialog, std::u16string());
    return true;
}

// Draws only the minimised window; otherwise false leaves the painting to the dialog manager.
bool CorletteDialog::OnPaint()
{
    if (!IsIconic(m_dialog)) {
        return false;
    }
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(m_dialog, &paint);
    SendMessageW(m_dialog, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int iconWidth = GetSystemMetrics(SM_CXICON);
    const int iconHeight = GetSystemMetrics(SM_CYICON);
    RECT client{};
    GetClientRect(m_dialog, &client);
    // Centres the icon; the added 1 rounds odd gaps up. A client 37 wide and an icon 32 wide give
    // (5 + 1) / 2 = 3.
    DrawIcon(dc, (client.right - client.left - iconWidth + 1) / 2, (client.bottom - client.top - iconHeight + 1) / 2,
             m_hIcon);
    EndPaint(m_dialog, &paint);
    return true;
}

void CorletteDialog::RequestEnd(int result)
{
    // The close box and Esc arrive as IDCANCEL.
    if (!EndRefused(result == IDCANCEL ? EndRequest::Cancel : EndRequest::Ok)) {
        End(result);
    }
}

void CorletteDialog::EndWindow(int result)
{
    if (m_result) {
        return;
    }
    m_result = result;
    const HWND dialog = m_dialog;
    m_dialog = nullptr;
    DestroyWindow(dialog);
}

void CorletteDialog::CloseHandOver()
{
    if (m_dialog != nullptr) {
        KillTimer(m_dialog, kEngineTimerId);
    }
    m_caller.Close();
}

// Null for an unknown id as well as for an ended dialog, which is why callers test the result
// before using it.
HWND CorletteDialog::Control(int id) const
{
    return m_dialog != nullptr ? GetDlgItem(m_dialog, id) : nullptr;
}

void CorletteDialog::UpdateSelectionMirror(int id)
{
    const HWND combo = Control(id);
    MirrorSelection(id, combo != nullptr ? static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1);
}

// ---- DialogControls ----

void CorletteDialog::SetText(int id, const std::u16string& text)
{
    m_caller.CallVoid([this, id, &text] {
        if (const HWND control = Control(id)) {
            SetWindowTextW(control, Wide(text));
            if (IsMirroredList(id)) {
                UpdateSelectionMirror(id);
            }
        }
    });
}

// A missing control gives the same empty string as a control without text.
std::u16string CorletteDialog::Text(int id)
{
    return m_caller.Call(
        [this, id] {
            const HWND control = Control(id);
            return control != nullptr ? WindowText(control) : std::u16string();
        },
        std::u16string());
}

void CorletteDialog::Enable(int id, bool enabled)
{
    m_caller.CallVoid([this, id, enabled] {
        if (const HWND control = Control(id)) {
            EnableWindow(control, enabled ? TRUE : FALSE);
        }
    });
}

bool CorletteDialog::IsEnabled(int id)
{
    // The control's own state, whatever its dialog's (a box disables the dialog meanwhile).
    return m_caller.Call(
        [this, id] {
            const HWND control = Control(id);
            return control != nullptr && (GetWindowLongW(control, GWL_STYLE) & WS_DISABLED) == 0;
        },
        false);
}

void CorletteDialog::Show(int id, bool visible)
{
    m_caller.CallVoid([this, id, visible] {
        if (const HWND control = Control(id)) {
            ShowWindow(control, visible ? SW_SHOWNORMAL : SW_HIDE);
        }
    });
}

bool CorletteDialog::IsVisible(int id)
{
    return m_caller.Call(
        [this, id] {
            const HWND control = Control(id);
            // Reads the control's own style bit. IsWindowVisible would also answer no while the
            // dialog itself is hidden.
            return control != nullptr && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
        },
        false);
}

void CorletteDialog::SetFocus(int id)
{
    m_caller.CallVoid([this, id] {
        if (const HWND control = Control(id)) {
            // through the dialog, so that the default button follows the focus
            SendMessageW(m_dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
        }
    });
}

void CorletteDialog::ComboReset(int id)
{
    m_caller.CallVoid([this, id] {
        if (const HWND combo = Control(id)) {
            SendMessageW(combo, CB_RESETCONTENT, 0, 0);
            // Emptying the list removes the selection, so the mirror falls back to -1.
            UpdateSelectionMirror(id);
        }
    });
}

int CorletteDialog::ComboAdd(int id, const std::u16string& text)
{
    return m_caller.Call(
        [this, id, &text] {
            const HWND combo = Control(id);
            if (combo == nullptr) {
                return -1;
            }
            const LRESULT row = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(text)));
            // CB_ERR and CB_ERRSPACE are both negative and become one failure value, -1.
            return row < 0 ? -1 : static_cast<int>(row);
        },
        -1);
}

int CorletteDialog::ComboCount(int id)
{
    return m_caller.Call(
        [this, id] {
            const HWND combo = Control(id);
            // An error, -1, counts as an empty list.
            return combo != nullptr ? std::max(0, static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0))) : 0;
        },
        0);
}

std::u16string CorletteDialog::ComboRowText(int id, int row)
{
    return m_caller.Call(
        [this, id, row] {
            const HWND combo = Control(id);
            if (combo == nullptr || row < 0) {
                return std::u16string();
            }
            // The length leaves out the terminator, hence the extra unit in the buffer. A row past
            // the end gives CB_ERR and so an empty text.
            const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
            if (length == CB_ERR || length < 0) {
                return std::u16string();
            }
            std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
            const LRESULT copied =
                SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buffer.data()));
            return copied < 0 ? std::u16string() : FromWide(buffer.data(), static_cast<size_t>(copied));
        },
        std::u16string());
}

bool CorletteDialog::ComboSelect(int id, int row)
{
    return m_caller.Call(
        [this, id, row] {
            const HWND combo = Control(id);
            if (combo == nullptr) {
                return false;
            }
            const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
            // With 3 rows, row 2 is selected and gives true; row 3 clears the selection and gives
            // false; -1 clears it too but gives true, because clearing was the request.
            const bool valid = row >= 0 && row < count;
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(valid ? row : -1), 0);
            // CB_SETCURSEL sends no CBN_SELCHANGE, so nothing else would update the mirror.
            UpdateSelectionMirror(id);
            return valid || row == -1;
        },
        false);
}

void CorletteDialog::PaintProgress(const ProgressNumbers& numbers)
{
    if (const HWND bar = Control(kIdProgress)) {
        SendMessageW(bar, PBM_SETRANGE32, static_cast<WPARAM>(numbers.low), static_cast<LPARAM>(numbers.high));
        SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(numbers.pos), 0);
    }
}

void CorletteDialog::PostProgressRefresh()
{
    PostMessageW(m_dialog, kProgressRefreshMessage, 0, 0);
}

MessageResult CorletteDialog::MessageBox(const std::u16string& text, const std::u16string& caption,
                                         MessageButtons buttons, MessageIcon icon)
{
    return m_caller.Call(
        [this, &text, &caption, buttons, icon] {
            UINT style = buttons == MessageButtons::OkCancel ? MB_OKCANCEL : MB_OK;
            switch (icon) {
            case MessageIcon::None: break;
            case MessageIcon::Information: style |= MB_ICONINFORMATION; break;
            case MessageIcon::Exclamation: style |= MB_ICONEXCLAMATION; break;
            case MessageIcon::Hand: style |= MB_ICONHAND; break;
            }
            // A named string, because Wide's pointer has to stay valid for as long as the box is
            // open.
            const std::u16string shownCaption = caption.empty() ? ApplicationName() : caption;
            // The box runs its own message loop, so timer ticks and workers' calls go on while it
            // is open.
            const int answer = MessageBoxW(m_dialog, Wide(text), Wide(shownCaption), style);
            // Everything but IDOK, a failure to open the box included, counts as Cancel.
            return answer == IDOK ? MessageResult::Ok : MessageResult::Cancel;
        },
        MessageResult::Cancel);
}

std::u16string CorletteDialog::ChooseFile(const FileDialogRequest& request)
{
    return m_caller.Call(
        [this, &request] {
            // "desc|pattern|...||" as the common dialog takes it: every '|' a NUL.
            std::u16string filter = request.filter;
            // "Image|*.bin||" becomes "Image", NUL, "*.bin", NUL, NUL. The two NULs added next end
            // the list even when the request lacks the closing bars.
            std::replace(filter.begin(), filter.end(), u'|', u'\0');
            filter.append(2, u'\0');
            // The leading NUL also means that the dialog opens with no file name filled in.
            std::vector<wchar_t> path(kPathBufferLength, L'\0');
            OPENFILENAMEW dialog{};
            dialog.lStructSize = sizeof dialog;
            dialog.hwndOwner = m_dialog;
            dialog.lpstrFilter = Wide(filter);
            dialog.nFilterIndex = 1;
            dialog.lpstrFile = path.data();
            dialog.nMaxFile = static_cast<DWORD>(path.size());
            // OFN_NOCHANGEDIR keeps the process's current directory, so relative paths mean the
            // same after the dialog as before.
            dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
            // Only a name typed for a new file gets the default extension; an open dialog takes the file the
            // user picked as it is.
            const std::u16string extension = request.defaultExtension;
            BOOL chosen = FALSE;
            if (request.save) {
                dialog.Flags |= OFN_OVERWRITEPROMPT;
                // Null means that a name typed without an extension stays as it is.
                dialog.lpstrDefExt = extension.empty() ? nullptr : Wide(extension);
                chosen = GetSaveFileNameW(&dialog);
            } else {
                dialog.Flags |= OFN_FILEMUSTEXIST;
                chosen = GetOpenFileNameW(&dialog);
            }
            // Cancelling and a failed dialog both give an empty string.
            return chosen ? std::u16string(reinterpret_cast<const char16_t*>(path.data())) : std::u16string();
        },
        std::u16string());
}

bool CorletteDialog::RunAboutBox(const std::u16string& deviceText)
{
    return m_caller.Call([this, &deviceText] { return RunInfoDialog(m_dialog, deviceText); }, false);
}

int CorletteDialog::ControlWidth(int id)
{
    return m_caller.Call(
        [this, id] {
            RECT rect{};
            const HWND control = Control(id);
            // The whole window's width in pixels, borders included; 0 if there is no such control.
            return control != nullptr && GetWindowRect(control, &rect) ? static_cast<int>(rect.right - rect.left) : 0;
        },
        0);
}

int CorletteDialog::TextWidth(int id, const std::u16string& text)
{
    return m_caller.Call(
        [this, id, &text] {
            // For an unknown id the text is measured in the dialog's own font.
            const HWND control = Control(id) != nullptr ? Control(id) : m_dialog;
            const HDC dc = GetDC(control);
            if (dc == nullptr) {
                return 0;
            }
            const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
            // A fresh device context holds the system font, so without this selection the width
            // would not match what the control draws.
            const HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
            SIZE size{};
            GetTextExtentPoint32W(dc, Wide(text), static_cast<int>(text.size()), &size);
            // The control's font must be out of the context again before the context is released.
            if (previous != nullptr) {
                SelectObject(dc, previous);
            }
            ReleaseDC(control, dc);
            return static_cast<int>(size.cx);
        },
        0);
}

void CorletteDialog::CheckLanguageItem(int index)
{
    m_caller.CallVoid([this, index] {
        // Submenu 0 is the language menu AddMenus built; index 0 is its German item and 1 its
        // English one.
        if (HMENU language = m_menu != nullptr ? GetSubMenu(m_menu, 0) : nullptr) {
            CheckMenuRadioItem(language, 0, 1, static_cast<UINT>(index), MF_BYPOSITION);
        }
    });
}

void CorletteDialog::StartTimer(int id, int periodMs)
{
    m_caller.CallVoid([this, id, periodMs] {
        if (m_caller.IsClosed() || m_dialog == nullptr) {
            return;
        }
        SetTimer(m_dialog, static_cast<UINT_PTR>(id), static_cast<UINT>(periodMs), nullptr);
        TimerStarted();
    });
}

void CorletteDialog::Wait(std::chrono::milliseconds duration)
{
    if (!m_caller.OnWindowThread()) {
        Sleep(static_cast<DWORD>(std::max<long long>(0, duration.count())));
        return;
    }
    // Paints and serves the workers' calls, but takes no input from the user and runs no timer tick
    // meanwhile; what the user did waits in the queue.
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max<long long>(0, duration.count()));
    const TickPause pause(*this);
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            break;
        }
        const DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 20));
        MsgWaitForMultipleObjects(0, nullptr, FALSE, slice, QS_SENDMESSAGE | QS_PAINT);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
        ShowChangedProgress();
    }
}

void CorletteDialog::ExitProcess(int code)
{
    // Ends at once, as the program does on Quit: no destructors, no joining of workers.
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(code));
}

}  // namespace corlette::win32
