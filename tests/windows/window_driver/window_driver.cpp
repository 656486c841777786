// window-driver.exe SCRIPT: drives the windows of another program on the same desktop, step by step, the way a
// user would (texts typed, combo rows chosen, buttons pressed, message boxes and file dialogs answered), and
// reads back what the program shows. One line of output per step: "ok LINE: ..." or, for `read`, the text
// read; the first step that fails prints "FAILED LINE: <step>: <what was seen>" and ends the run with exit
// code 1. A script that cannot be read or holds a malformed line ends with exit code 2 before any step runs.
// Every wait is bounded (20 s unless `timeout MS` says otherwise) and looks again every 20 ms.
//
// Steps (arguments separated by one space; the last one takes the rest of the line, "\n" in it is a line
// break; a class or box caption with spaces stands in double quotes; ids in decimal or 0x hex):
//   window CLASS|- CAPTION|-   wait for a visible top-level window of another process; it becomes current
//   text ID TEXT               set a control's text (an edit, or a combo box's edit, tells its parent, as
//                              typing does)
//   row ID N                   choose row N of a combo box as a user does (CBN_DROPDOWN, CBN_SELCHANGE,
//                              CBN_CLOSEUP to the parent)
//   click ID                   press an enabled, visible button (BM_CLICK, not waited for: a box it opens does
//                              not block the driver)
//   command ID | syscommand ID | close
//                              WM_COMMAND, WM_SYSCOMMAND or WM_CLOSE to the current window, not waited for
//   expect ID TEXT | expect-contains ID TEXT | caption TEXT
//                              wait until a control's (the current window's) text equals or holds TEXT
//   expect-enabled ID 0|1 | expect-visible ID 0|1 | expect-row ID N | expect-rows ID N
//   expect-progress ID N       wait until a progress bar's position is at least N
//   read ID                    print a control's text
//   box CAPTION|- TEXT|-       wait for a message box of the program (a dialog of texts and buttons other
//                              than the window found last) with that caption whose text holds TEXT; it is
//                              current until answered (its text has id 0xFFFF)
//   answer BUTTON              press button 1 OK, 2 Cancel, 6 Yes, 7 No... of that box and wait for it to go
//   no-box MS                  check that no box opens within MS ms (the one fixed wait, for refusals)
//   file PATH                  put PATH into the program's common file dialog and press OK; done when the
//                              dialog closes or asks a question (a box: whether to replace the file)
//   gone                       wait until the current window no longer exists
//   back                       make the window found last current again
//   fits | fits-text           check that the text of every static of the current window fits its control,
//                              measured inside the program with the control's font (fit_probe.h), and (not
//                              `fits-text`, for a window bigger than the screen) that each static lies inside
//                              the window's client area; the report line gives the program's DPI settings and
//                              each static measured
//   dpi-changed DPI            tell the current window that it is now drawn at DPI, as Windows does when it
//                              moves to a monitor of another scale (WM_DPICHANGED with the frame scaled)
#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/windows/window_driver/fit_probe.h"
#include "tests/windows/window_driver/output_line.h"
#include "tests/windows/window_driver/script.h"

namespace window_driver {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kPollInterval = 20ms;
constexpr auto kDefaultTimeout = 20s;
constexpr UINT kMessageBound = 5000;  // ms for one message to another process's window
// the common file dialog's name field: a combo box with an edit in the explorer style, an edit in the old one
constexpr int kFileNameCombo = 0x47C;
constexpr int kFileNameEdit = 0x480;

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty()) {
        return {};
    }
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}


void PrintLine(const std::string& line)
{
    const std::string bytes = line + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

/// A window's text as its own window procedure gives it (edits and statics of another process keep their text
/// there); none when the window does not answer in time.
std::optional<std::wstring> TextOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kMessageBound, &length)) {
        return std::nullopt;
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                             kMessageBound, &copied)) {
        return std::nullopt;
    }
    text.resize(copied < text.size() ? copied : text.size() - 1);
    // line breaks compare as "\n" whichever way the control keeps them
    std::wstring plain;
    for (const wchar_t c : text) {
        if (c != L'\r') {
            plain += c;
        }
    }
    return plain;
}

std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kMessageBound, &result)) {
        return std::nullopt;
    }
    return static_cast<LRESULT>(result);
}

/// Hands a message to another thread's window without waiting for its answer, so that a modal box it opens
/// does not block the driver. Unlike a posted message it keeps its place among the messages the driver sends
/// (a posted click would come after the text typed in the next step).
void Notify(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SendNotifyMessageW(window, message, wParam, lParam);
}

DWORD ProcessOf(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return process;
}

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::vector<HWND> Descendants(HWND parent)
{
    std::vector<HWND> windows;
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool IsDialogClass(HWND window)
{
    return ClassOf(window) == L"#32770";
}

/// A common file dialog: a dialog with the file name field.
bool IsFileDialog(HWND window)
{
    return IsDialogClass(window) &&
           (GetDlgItem(window, kFileNameCombo) != nullptr || GetDlgItem(window, kFileNameEdit) != nullptr);
}

/// A message box (or a box like it, such as an About dialog): a dialog of texts and buttons only.
bool IsMessageBox(HWND window)
{
    if (!IsDialogClass(window)) {
        return false;
    }
    for (HWND child : Descendants(window)) {
        const std::wstring kind = ClassOf(child);
        if (kind != L"Static" && kind != L"Button") {
            return false;
        }
    }
    return true;
}

/// The texts of a box's static controls, one after the other on their own lines.
std::wstring BoxText(HWND box)
{
    std::wstring text;
    for (HWND child : Descendants(box)) {
        if (ClassOf(child) != L"Static") {
            continue;
        }
        const std::optional<std::wstring> part = TextOf(child);
        if (part && !part->empty()) {
            text += (text.empty() ? L"" : L"\n") + *part;
        }
    }
    return text;
}

class Driver {
public:
    /// Runs the steps; the exit code of the program.
    int Run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            std::string report;
            std::string failure;
            if (!Carry(step, report, failure)) {
                PrintLine("FAILED " + std::to_string(step.line) + ": " + step.source + ": " + failure);
                return 1;
            }
            PrintLine(report.empty() ? "ok " + std::to_string(step.line) + ": " + step.source : report);
        }
        return 0;
    }

private:
    /// Calls `check` every 20 ms until it holds or the step's time is up; whether it held.
    bool WaitFor(const std::function<bool()>& check, std::chrono::milliseconds bound) const
    {
        const auto deadline = Clock::now() + bound;
        for (;;) {
            if (check()) {
                return true;
            }
            if (Clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
    }
    bool WaitFor(const std::function<bool()>& check) const { return WaitFor(check, m_timeout); }

    std::string WaitText() const
    {
        return std::to_string(m_timeout.count()) + " ms";
    }

    /// The control with `id` in the current window, at any depth; waits for it to exist.
    HWND Control(unsigned id, std::string& failure) const
    {
        if (m_current == nullptr || !IsWindow(m_current)) {
            failure = "no current window (a `window` step finds one)";
            return nullptr;
        }
        HWND found = nullptr;
        WaitFor([&] {
            found = GetDlgItem(m_current, static_cast<int>(id));
            if (found == nullptr) {
                for (HWND child : Descendants(m_current)) {
                    if (static_cast<unsigned>(GetDlgCtrlID(child)) == id) {
                        found = child;
                        break;
                    }
                }
            }
            return found != nullptr;
        });
        if (found == nullptr) {
            failure = "the current window has no control " + std::to_string(id) + " after " + WaitText();
        }
        return found;
    }

    /// A top-level window of the program's process that `accept` takes, other than the window found last.
    HWND FindOwnWindow(const std::function<bool(HWND)>& accept) const
    {
        for (HWND window : TopLevelWindows()) {
            if (window != m_lastWindow && IsWindowVisible(window) && ProcessOf(window) == m_process &&
                accept(window)) {
                return window;
            }
        }
        return nullptr;
    }

    /// The message boxes open now, as "caption: text", for a report of what was seen.
    std::string OpenBoxes() const
    {
        std::string seen;
        for (HWND window : TopLevelWindows()) {
            if (window != m_lastWindow && IsWindowVisible(window) && ProcessOf(window) == m_process &&
                IsMessageBox(window)) {
                seen += (seen.empty() ? "" : "; ") + OneLine(TextOf(window).value_or(L"?")) + ": " +
                        OneLine(BoxText(window));
            }
        }
        return seen.empty() ? "no box" : "box " + seen;
    }

    bool Carry(const Step& step, std::string& report, std::string& failure)
    {
        const std::string line = std::to_string(step.line);
        switch (step.verb) {
        case Verb::Timeout:
            m_timeout = std::chrono::milliseconds(step.number);
            return true;
        case Verb::Window:
            return FindWindow(step, failure);
        case Verb::Back:
            if (m_lastWindow == nullptr) {
                failure = "no window was found before";
                return false;
            }
            m_current = m_lastWindow;
            return true;
        case Verb::Text:
            return SetText(step, failure);
        case Verb::Row:
            return ChooseRow(step, failure);
        case Verb::Click:
            return Click(step, failure);
        case Verb::Command:
        case Verb::SysCommand:
        case Verb::Close:
            return PostToCurrent(step, failure);
        case Verb::Expect:
        case Verb::ExpectContains:
        case Verb::Caption:
            return ExpectText(step, failure);
        case Verb::ExpectEnabled:
        case Verb::ExpectVisible:
        case Verb::ExpectRow:
        case Verb::ExpectRows:
        case Verb::ExpectProgress:
            return ExpectState(step, failure);
        case Verb::Read: {
            HWND control = Control(step.id, failure);
            if (control == nullptr) {
                return false;
            }
            std::optional<std::wstring> text;
            if (!WaitFor([&] { return (text = TextOf(control)).has_value(); })) {
                failure = "the control did not answer";
                return false;
            }
            report = OneLine(*text);
            return true;
        }
        case Verb::Box:
            return FindBox(step, report, failure);
        case Verb::Answer:
            return Answer(step, failure);
        case Verb::NoBox: {
            HWND box = nullptr;
            WaitFor([&] { return (box = FindOwnWindow(IsMessageBox)) != nullptr; },
                    std::chrono::milliseconds(step.number));
            if (box != nullptr) {
                failure = "a box opened: " + OpenBoxes();
                return false;
            }
            return true;
        }
        case Verb::File:
            return AnswerFileDialog(step, report, failure);
        case Verb::Fits:
        case Verb::FitsText:
            return CheckFits(step, report, failure);
        case Verb::DpiChanged:
            return ChangeDpi(step, failure);
        case Verb::Gone:
            if (!WaitFor([&] { return m_current == nullptr || !IsWindow(m_current); })) {
                failure = "the window is still there after " + WaitText();
                return false;
            }
            return true;
        }
        failure = "unknown step " + line;
        return false;
    }

    bool FindWindow(const Step& step, std::string& failure)
    {
        const std::optional<std::wstring> kind = step.name ? std::optional(Wide(*step.name)) : std::nullopt;
        const std::optional<std::wstring> caption = step.text ? std::optional(Wide(*step.text)) : std::nullopt;
        const DWORD self = GetCurrentProcessId();
        HWND found = nullptr;
        WaitFor([&] {
            for (HWND window : TopLevelWindows()) {
                if (!IsWindowVisible(window) || ProcessOf(window) == self) {
                    continue;
                }
                if (kind && ClassOf(window) != *kind) {
                    continue;
                }
                wchar_t title[512] = {};
                GetWindowTextW(window, title, 512);
                if (caption && *caption != title) {
                    continue;
                }
                found = window;
                return true;
            }
            return false;
        });
        if (found == nullptr) {
            failure = "no such visible window after " + WaitText();
            return false;
        }
        m_current = found;
        m_lastWindow = found;
        m_process = ProcessOf(found);
        m_toldDpi = 0;
        return true;
    }

    bool SetText(const Step& step, std::string& failure)
    {
        HWND control = Control(step.id, failure);
        if (control == nullptr) {
            return false;
        }
        std::wstring text = Wide(step.text.value_or(""));
        if (GetWindowLongW(control, GWL_STYLE) & ES_MULTILINE && ClassOf(control) == L"Edit") {
            std::wstring lines;
            for (const wchar_t c : text) {
                lines += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
            }
            text = lines;
        }
        // an edit tells its parent of the change (EN_UPDATE, EN_CHANGE) as it does when the user types
        if (!Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()))) {
            failure = "the control did not take the text within " + std::to_string(kMessageBound) + " ms";
            return false;
        }
        // a combo box's own edit does not: the driver tells the parent what typing would
        if (ClassOf(control) == L"ComboBox" && (GetWindowLongW(control, GWL_STYLE) & 3) == CBS_DROPDOWN) {
            const LPARAM from = reinterpret_cast<LPARAM>(control);
            Notify(GetParent(control), WM_COMMAND, MAKEWPARAM(step.id, CBN_EDITUPDATE), from);
            Notify(GetParent(control), WM_COMMAND, MAKEWPARAM(step.id, CBN_EDITCHANGE), from);
        }
        return true;
    }

    bool ChooseRow(const Step& step, std::string& failure)
    {
        HWND combo = Control(step.id, failure);
        if (combo == nullptr) {
            return false;
        }
        HWND parent = GetParent(combo);
        const WPARAM id = step.id;
        const LPARAM from = reinterpret_cast<LPARAM>(combo);
        if (!IsWindowEnabled(combo)) {
            failure = "the combo box is disabled";
            return false;
        }
        // opening the list may fill it; the other notes go as they come while the user picks, without waiting
        // for what they start (a message box, for one)
        if (!Send(parent, WM_COMMAND, MAKEWPARAM(id, CBN_DROPDOWN), from)) {
            failure = "the window did not take CBN_DROPDOWN in time";
            return false;
        }
        const std::optional<LRESULT> rows = Send(combo, CB_GETCOUNT, 0, 0);
        if (!rows || step.number >= static_cast<unsigned long>(*rows)) {
            Notify(parent, WM_COMMAND, MAKEWPARAM(id, CBN_CLOSEUP), from);
            failure = "the combo box has " + std::to_string(rows.value_or(0)) + " rows";
            return false;
        }
        if (Send(combo, CB_SETCURSEL, step.number, 0) != static_cast<LRESULT>(step.number)) {
            failure = "the combo box did not take the row";
            return false;
        }
        Notify(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), from);
        Notify(parent, WM_COMMAND, MAKEWPARAM(id, CBN_CLOSEUP), from);
        return true;
    }

    bool Click(const Step& step, std::string& failure)
    {
        HWND button = Control(step.id, failure);
        if (button == nullptr) {
            return false;
        }
        // a user cannot press what is disabled or hidden
        if (!WaitFor([&] { return IsWindowEnabled(button) && IsWindowVisible(button); })) {
            failure = std::string("the button is ") + (IsWindowEnabled(button) ? "hidden" : "disabled");
            return false;
        }
        Notify(button, BM_CLICK, 0, 0);
        return true;
    }

    bool PostToCurrent(const Step& step, std::string& failure)
    {
        if (m_current == nullptr || !IsWindow(m_current)) {
            failure = "no current window";
            return false;
        }
        if (step.verb == Verb::Command) {
            Notify(m_current, WM_COMMAND, MAKEWPARAM(step.id, 0), 0);
        } else if (step.verb == Verb::SysCommand) {
            Notify(m_current, WM_SYSCOMMAND, step.id, 0);
        } else {
            Notify(m_current, WM_CLOSE, 0, 0);
        }
        return true;
    }

    bool ExpectText(const Step& step, std::string& failure)
    {
        HWND window = m_current;
        if (step.verb != Verb::Caption) {
            window = Control(step.id, failure);
        } else if (window == nullptr) {
            failure = "no current window";
            return false;
        }
        if (window == nullptr) {
            return false;
        }
        const std::wstring wanted = Wide(step.text.value_or(""));
        std::optional<std::wstring> seen;
        const bool held = WaitFor([&] {
            seen = TextOf(window);
            if (!seen) {
                return false;
            }
            return step.verb == Verb::ExpectContains ? seen->find(wanted) != std::wstring::npos : *seen == wanted;
        });
        if (!held) {
            failure = seen ? "saw \"" + OneLine(*seen) + "\" (" + OpenBoxes() + ")" : "the window did not answer";
        }
        return held;
    }

    bool ExpectState(const Step& step, std::string& failure)
    {
        HWND control = Control(step.id, failure);
        if (control == nullptr) {
            return false;
        }
        const bool list = ClassOf(control) == L"ListBox";
        long long seen = -1;
        const bool held = WaitFor([&] {
            switch (step.verb) {
            case Verb::ExpectEnabled:
                seen = IsWindowEnabled(control) ? 1 : 0;
                break;
            case Verb::ExpectVisible:
                seen = (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) ? 1 : 0;
                break;
            case Verb::ExpectRow:
                seen = Send(control, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0).value_or(-2);
                break;
            case Verb::ExpectProgress:
                seen = Send(control, PBM_GETPOS, 0, 0).value_or(-2);
                return seen >= static_cast<long long>(step.number);
            default:
                seen = Send(control, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0).value_or(-2);
                break;
            }
            return seen == static_cast<long long>(step.number);
        });
        if (!held) {
            failure = "saw " + std::to_string(seen) + " (" + OpenBoxes() + ")";
        }
        return held;
    }

    bool FindBox(const Step& step, std::string& report, std::string& failure)
    {
        if (m_process == 0) {
            failure = "no window was found before";
            return false;
        }
        const std::optional<std::wstring> caption = step.name ? std::optional(Wide(*step.name)) : std::nullopt;
        const std::optional<std::wstring> part = step.text ? std::optional(Wide(*step.text)) : std::nullopt;
        HWND found = nullptr;
        WaitFor([&] {
            found = FindOwnWindow([&](HWND window) {
                if (!IsMessageBox(window)) {
                    return false;
                }
                if (caption && TextOf(window) != *caption) {
                    return false;
                }
                return !part || BoxText(window).find(*part) != std::wstring::npos;
            });
            return found != nullptr;
        });
        if (found == nullptr) {
            failure = "no such box after " + WaitText() + " (" + OpenBoxes() + ")";
            return false;
        }
        // the box is the current window until it is answered or `back` is called: its texts can be read
        m_box = found;
        m_current = found;
        report = "ok " + std::to_string(step.line) + ": box " + OneLine(TextOf(found).value_or(L"")) + ": " +
                 OneLine(BoxText(found));
        return true;
    }

    bool Answer(const Step& step, std::string& failure)
    {
        if (m_box == nullptr || !IsWindow(m_box)) {
            failure = "no box is open (a `box` step finds one)";
            return false;
        }
        HWND button = GetDlgItem(m_box, static_cast<int>(step.number));
        if (button == nullptr) {
            failure = "the box has no button " + std::to_string(step.number);
            return false;
        }
        PostMessageW(m_box, WM_COMMAND, MAKEWPARAM(step.number, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        HWND box = m_box;
        if (!WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); })) {
            failure = "the box is still open after " + WaitText();
            return false;
        }
        if (m_current == m_box) {
            m_current = m_lastWindow;
        }
        m_box = nullptr;
        return true;
    }

    bool AnswerFileDialog(const Step& step, std::string& report, std::string& failure)
    {
        if (m_process == 0) {
            failure = "no window was found before";
            return false;
        }
        HWND dialog = nullptr;
        if (!WaitFor([&] { return (dialog = FindOwnWindow(IsFileDialog)) != nullptr; })) {
            failure = "no file dialog after " + WaitText() + " (" + OpenBoxes() + ")";
            return false;
        }
        HWND field = GetDlgItem(dialog, kFileNameCombo);
        if (field == nullptr) {
            field = GetDlgItem(dialog, kFileNameEdit);
        }
        const std::wstring path = Wide(step.text.value_or(""));
        if (!Send(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()))) {
            failure = "the file dialog did not take the name";
            return false;
        }
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        // done when the dialog closes, or when it asks something (whether to replace a file): a `box` step
        // answers that
        HWND question = nullptr;
        const bool done = WaitFor([&] {
            question = FindOwnWindow(IsMessageBox);
            return !IsWindow(dialog) || !IsWindowVisible(dialog) || question != nullptr;
        });
        if (!done) {
            failure = "the file dialog is still open after " + WaitText();
            return false;
        }
        if (question != nullptr && IsWindow(dialog) && IsWindowVisible(dialog)) {
            report = "ok " + std::to_string(step.line) + ": " + step.source + " (the dialog asks: " +
                     OneLine(BoxText(question)) + ")";
        }
        return true;
    }

    bool CheckFits(const Step& step, std::string& report, std::string& failure)
    {
        if (m_current == nullptr || !IsWindow(m_current)) {
            failure = "no current window";
            return false;
        }
        wchar_t self[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring probePath(self, length);
        probePath = probePath.substr(0, probePath.find_last_of(L"\\/") + 1) + L"window-driver-probe.dll";
        HMODULE probe = LoadLibraryW(probePath.c_str());
        const auto hook = probe != nullptr ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(
                                                 GetProcAddress(probe, "ProbeHook")))
                                           : nullptr;
        if (hook == nullptr) {
            failure = "the probe " + Utf8(probePath) + " cannot be loaded";
            return false;
        }
        const std::wstring name = kFitReportName + std::to_wstring(GetCurrentProcessId());
        HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kFitReportBytes,
                                            name.c_str());
        void* view = mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, kFitReportBytes) : nullptr;
        std::string measured;
        if (view != nullptr) {
            HHOOK hooked = SetWindowsHookExW(WH_CALLWNDPROC, hook, probe, GetWindowThreadProcessId(m_current, nullptr));
            if (hooked != nullptr) {
                Send(m_current, RegisterWindowMessageW(kFitMessage), GetCurrentProcessId(), 0);
                UnhookWindowsHookEx(hooked);
            }
            measured = static_cast<const char*>(view);
            UnmapViewOfFile(view);
        }
        if (mapping != nullptr) {
            CloseHandle(mapping);
        }
        FreeLibrary(probe);
        if (measured.empty()) {
            failure = "the probe did not report from the program's window";
            return false;
        }
        std::string lines;
        std::string cut;
        int statics = 0;
        for (size_t start = 0; start < measured.size();) {
            size_t end = measured.find('\n', start);
            if (end == std::string::npos) {
                end = measured.size();
            }
            const std::string line = measured.substr(start, end - start);
            start = end + 1;
            lines += (lines.empty() ? "" : "; ") + line;
            statics += line.rfind("awareness ", 0) == 0 ? 0 : 1;
            if (line.rfind("CUT ", 0) == 0 || (step.verb == Verb::Fits && line.rfind("OFF ", 0) == 0)) {
                cut += (cut.empty() ? "" : "; ") + line;
            }
        }
        if (!cut.empty() || statics == 0) {
            failure = cut.empty() ? "no static with a text: " + lines : "cut off: " + cut + " (all: " + lines + ")";
            return false;
        }
        report = "ok " + std::to_string(step.line) + ": " + step.source + " " + std::to_string(statics) + ": " + lines;
        return true;
    }

    bool ChangeDpi(const Step& step, std::string& failure)
    {
        if (m_current == nullptr || !IsWindow(m_current)) {
            failure = "no current window";
            return false;
        }
        const int from = m_toldDpi != 0 ? m_toldDpi : static_cast<int>(GetDpiForWindow(m_current));
        const int to = static_cast<int>(step.number);
        RECT frame{};
        GetWindowRect(m_current, &frame);
        RECT suggested{frame.left, frame.top, frame.left + MulDiv(frame.right - frame.left, to, from),
                       frame.top + MulDiv(frame.bottom - frame.top, to, from)};
        // the message carries a pointer to the frame: it is written into the program's own memory
        HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, ProcessOf(m_current));
        void* remote = process != nullptr ? VirtualAllocEx(process, nullptr, sizeof(suggested),
                                                           MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                                          : nullptr;
        bool sent = false;
        if (remote != nullptr && WriteProcessMemory(process, remote, &suggested, sizeof(suggested), nullptr)) {
            sent = Send(m_current, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(remote)).has_value();
        }
        if (remote != nullptr) {
            VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        }
        if (process != nullptr) {
            CloseHandle(process);
        }
        if (!sent) {
            failure = "the window did not take WM_DPICHANGED";
            return false;
        }
        m_toldDpi = to;
        return true;
    }

    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    /// The DPI the last `dpi-changed` gave the current window; 0: the one the system gives it.
    int m_toldDpi = 0;
    HWND m_current = nullptr;
    HWND m_lastWindow = nullptr;
    HWND m_box = nullptr;
    DWORD m_process = 0;
};

}  // namespace

}  // namespace window_driver

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: window-driver SCRIPT\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::fputs("window-driver: the script cannot be read\n", stderr);
        return 2;
    }
    if (!in.is_open()) {
        std::fputs("window-driver: the script cannot be opened\n", stderr);
        return 2;
    }
    const window_driver::Script script = window_driver::ParseScript(bytes);
    if (script.error) {
        window_driver::PrintLine("FAILED " + std::to_string(script.error->line) + ": " + script.error->source +
                                 ": " + script.error->what);
        return 2;
    }
    return window_driver::Driver().Run(script.steps);
}
