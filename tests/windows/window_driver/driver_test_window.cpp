// driver-test-window.exe: a small window with one control of each kind the window driver handles, which shows
// on its labels every notification it got, so that a script can check that the driver's steps arrive as a
// user's would. Exit code 0 when the user closed it after saying yes.
#include <windows.h>

#include <commdlg.h>

#include <string>

namespace {

// Control and menu ids reach OnCommand in the low word of wParam, so each must fit in 16 bits, and
// none may equal IDCANCEL, which the same switch handles.
enum : int {
    kEdit = 101,
    kEditMirror = 102,   // the edit's text, copied on each EN_CHANGE
    kEditChanges = 103,  // how many EN_CHANGE notes came
    kCombo = 104,
    kComboNotes = 105,   // the combo's notifications in order: D(ropdown) S(elchange:row) C(loseup)
    kAsk = 106,          // opens a yes/no box
    kAnswer = 107,       // what the box was answered
    kOpen = 108,         // opens the file dialog
    kChosenFile = 109,
    kDisable = 110,      // disables the edit and hides the mirror
    kLastCommand = 111,  // the last menu command, system command or cancel
    kTwoLines = 112,
    kQuiet = 113,        // does nothing a box would show
    kEditableCombo = 114,
    kEditableComboMirror = 115,  // the editable combo's text, copied on each CBN_EDITCHANGE
    kSave = 116,                 // opens the save dialog, which asks before it replaces a file
    kMenuCommand = 200,
    kSysInfo = 0x0010,   // an item of the system menu
};

constexpr wchar_t kClassName[] = L"QvDriverTestWindow";
constexpr wchar_t kCaption[] = L"Driver test";
constexpr wchar_t kBoxCaption[] = L"Driver test question";

// Set by wWinMain before it creates the window, because WM_CREATE, and with it CreateControls,
// runs inside that CreateWindowExW call.
HINSTANCE g_instance = nullptr;
int g_comboNotes = 0;

void SetText(HWND window, int id, const std::wstring& text)
{
    SetDlgItemTextW(window, id, text.c_str());
}

std::wstring TextOf(HWND window, int id)
{
    // Room for 1023 characters and the ending null; longer text is cut.
    wchar_t text[1024] = {};
    GetDlgItemTextW(window, id, text, 1024);
    return text;
}

// For a child window the menu argument of CreateWindowExW carries the control id, hence the casts.
// The height is fixed at 24, so the combos, which need more, are created without this helper.
void AddControl(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int id, int x, int y, int width)
{
    CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, width, 24, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_instance, nullptr);
}

void CreateControls(HWND window)
{
    AddControl(window, L"Edit", L"", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, kEdit, 10, 10, 200);
    AddControl(window, L"Static", L"", 0, kEditMirror, 220, 10, 200);
    AddControl(window, L"Static", L"0", 0, kEditChanges, 430, 10, 50);
    // The height of 120 includes the dropped list, not just the closed box.
    CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 10, 40, 200, 120,
                    window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCombo)), g_instance, nullptr);
    // Without CBS_SORT the rows keep this order: alpha is 0, beta 1 and gamma 2, so picking beta
    // is noted as "S1".
    for (const wchar_t* row : {L"alpha", L"beta", L"gamma"}) {
        SendDlgItemMessageW(window, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    }
    AddControl(window, L"Static", L"", 0, kComboNotes, 220, 40, 200);
    AddControl(window, L"Button", L"Ask", BS_PUSHBUTTON, kAsk, 10, 70, 100);
    AddControl(window, L"Static", L"", 0, kAnswer, 220, 70, 200);
    AddControl(window, L"Button", L"Open", BS_PUSHBUTTON, kOpen, 10, 100, 100);
    AddControl(window, L"Static", L"", 0, kChosenFile, 220, 100, 400);
    AddControl(window, L"Button", L"Disable", BS_PUSHBUTTON, kDisable, 10, 130, 100);
    AddControl(window, L"Static", L"", 0, kLastCommand, 220, 130, 200);
    AddControl(window, L"Static", L"first line\nsecond line", 0, kTwoLines, 220, 160, 200);
    AddControl(window, L"Button", L"Quiet", BS_PUSHBUTTON, kQuiet, 10, 160, 100);
    CreateWindowExW(0, L"ComboBox", L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | WS_VSCROLL, 10, 190, 200, 120,
                    window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditableCombo)), g_instance, nullptr);
    AddControl(window, L"Static", L"", 0, kEditableComboMirror, 220, 190, 200);
    AddControl(window, L"Button", L"Save", BS_PUSHBUTTON, kSave, 440, 190, 100);
    // FALSE returns the window's own copy of the system menu, which may be changed; TRUE would
    // reset it to the default one.
    HMENU system = GetSystemMenu(window, FALSE);
    AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system, MF_STRING, kSysInfo, L"&Info");
}

// The label itself is the log: its text is read back and the note added after a space, so D, S1
// and C arriving in that order leave "D S1 C".
void NoteCombo(HWND window, const std::wstring& note)
{
    ++g_comboNotes;
    std::wstring notes = TextOf(window, kComboNotes);
    SetText(window, kComboNotes, notes.empty() ? note : notes + L" " + note);
}

void SaveFile(HWND window)
{
    // The dialog takes the buffer's content as the first file name, so it must start out as an
    // empty string.
    wchar_t path[MAX_PATH] = {};
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = window;
    // The filter is a list of null-ended pairs, closed by one more null, which the literal's own
    // terminator supplies.
    dialog.lpstrFilter = L"Text files (*.txt)\0*.txt\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // A failed dialog returns zero just as a cancelled one does, so both show "cancelled". The
    // "save " prefix tells this result from that of OpenFile, which writes to the same label.
    SetText(window, kChosenFile,
            GetSaveFileNameW(&dialog) ? L"save " + std::wstring(path) : std::wstring(L"cancelled"));
}

void OpenFile(HWND window)
{
    wchar_t path[MAX_PATH] = {};
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = window;
    dialog.lpstrFilter = L"Text files (*.txt)\0*.txt\0All files (*.*)\0*.*\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    SetText(window, kChosenFile, GetOpenFileNameW(&dialog) ? std::wstring(path) : std::wstring(L"cancelled"));
}

// `note` is the high word of wParam. The edit and the combos act on chosen notifications; the
// other cases run whatever its value.
void OnCommand(HWND window, int id, int note)
{
    switch (id) {
    case kEdit:
        if (note == EN_CHANGE) {
            SetText(window, kEditMirror, TextOf(window, kEdit));
            // The count lives in the label: "0" from CreateControls becomes "1" on the first
            // change. std::stoi throws on text that does not start with a number, so nothing else
            // may be written there.
            SetText(window, kEditChanges, std::to_wstring(std::stoi(TextOf(window, kEditChanges)) + 1));
        }
        break;
    case kCombo:
        if (note == CBN_DROPDOWN) {
            NoteCombo(window, L"D");
        } else if (note == CBN_SELCHANGE) {
            // The selection has already moved when CBN_SELCHANGE arrives, so CB_GETCURSEL gives
            // the new row.
            NoteCombo(window, L"S" + std::to_wstring(SendDlgItemMessageW(window, kCombo, CB_GETCURSEL, 0, 0)));
        } else if (note == CBN_CLOSEUP) {
            NoteCombo(window, L"C");
        }
        break;
    case kEditableCombo:
        if (note == CBN_EDITCHANGE) {
            SetText(window, kEditableComboMirror, TextOf(window, kEditableCombo));
        }
        break;
    case kSave:
        SaveFile(window);
        break;
    case kAsk:
        // MessageBoxW runs its own message loop and returns only once answered, so WindowProc is
        // entered again meanwhile and the label keeps its earlier text until then.
        SetText(window, kAnswer,
                MessageBoxW(window, L"Go on with the test?\nSay yes or no.", kBoxCaption,
                            MB_YESNO | MB_ICONQUESTION) == IDYES
                    ? L"yes"
                    : L"no");
        break;
    case kOpen:
        OpenFile(window);
        break;
    case kDisable:
        EnableWindow(GetDlgItem(window, kEdit), FALSE);
        ShowWindow(GetDlgItem(window, kEditMirror), SW_HIDE);
        break;
    case kQuiet:
        SetText(window, kLastCommand, L"quiet");
        break;
    // The window is created without a menu, so this id comes as a WM_COMMAND sent to the window,
    // not from a menu item of its own.
    case kMenuCommand:
        SetWindowTextW(window, L"Driver test - command");
        SetText(window, kLastCommand, L"menu");
        break;
    // IsDialogMessageW in the main loop turns the Escape key into this command; it is noted and
    // the window stays open.
    case IDCANCEL:
        SetText(window, kLastCommand, L"cancel");
        break;
    default:
        break;
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        CreateControls(window);
        return 0;
    case WM_COMMAND:
        OnCommand(window, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off:
        // 0x0013 still matches 0x0010. The item's id must therefore have those bits clear. Other
        // system commands go on to DefWindowProcW, which keeps moving, sizing and closing at work.
        if ((wParam & 0xFFF0) == kSysInfo) {
            SetText(window, kLastCommand, L"info");
            return 0;
        }
        break;
    case WM_CLOSE:
        // DefWindowProcW would destroy the window on WM_CLOSE, so this case returns without it and
        // a "no" keeps the window. A "yes" leads through WM_DESTROY to PostQuitMessage(0), whose 0
        // ends the message loop and becomes the exit code.
        if (MessageBoxW(window, L"Close the driver test?", kBoxCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    g_instance = instance;
    WNDCLASSEXW kind = {};
    kind.cbSize = sizeof(kind);
    kind.lpfnWndProc = WindowProc;
    kind.hInstance = instance;
    kind.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    kind.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    kind.lpszClassName = kClassName;
    if (!RegisterClassExW(&kind)) {
        // A failed start gives 3, apart from the 0 of a normal close.
        return 3;
    }
    HWND window = CreateWindowExW(0, kClassName, kCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 660,
                                  270, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 3;
    }
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; comparing with 0 ends the loop on
    // both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Gives the plain window a dialog's keyboard handling, such as Tab between WS_TABSTOP
        // controls. A message it has handled must not be dispatched again.
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}
