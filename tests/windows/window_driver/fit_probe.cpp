/*
 * Runs inside the driven program and measures whether the text of its visible statics fits.
 * ProbeHook recognises the driver's message and calls Report, which gathers the window's statics
 * through AddStatic, turns them into lines with Measure and copies the result into shared memory.
 * The driver has to create that memory first, then set the hook, send the message and read the
 * report; when the memory cannot be opened, nothing is written.
 */
#include "tests/windows/window_driver/fit_probe.h"
#include "tests/windows/window_driver/output_line.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace window_driver {

namespace {

// Gives "-" both when the query fails and when the value is empty. The buffer is zeroed and the
// call is offered only 127 of its 128 characters, so the value stays terminated.
std::wstring Setting(const wchar_t* space, const wchar_t* name)
{
    wchar_t value[128] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, nullptr, space, name, value, 127, &written) || value[0] == L'\0') {
        return L"-";
    }
    return value;
}

/// What a static shows: its text without the '&' that marks a mnemonic (unless it shows '&' as it is).
std::wstring Shown(HWND control, DWORD style)
{
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), length + 1)));
    if (style & SS_NOPREFIX) {
        return text;
    }
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // Drops the marker and keeps the character after it: "&File" gives "File", "A && B" gives
        // "A & B". An '&' at the very end marks nothing and stays.
        if (text[i] == L'&' && i + 1 < text.size()) {
            ++i;
        }
        shown += text[i];
    }
    return shown;
}

// Builds the report line of one static, or an empty text when there is nothing to measure; Report
// leaves those out.
std::string Measure(HWND control, HWND window)
{
    const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    const DWORD kind = style & SS_TYPEMASK;
    if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT && kind != SS_LEFTNOWORDWRAP &&
        kind != SS_SIMPLE) {
        return {};  // a picture, a frame or a drawn static: no text to fit
    }
    const std::wstring text = Shown(control, style);
    if (text.empty() || !IsWindowVisible(control)) {
        return {};
    }
    RECT client{};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    if (dc == nullptr) {
        // Written as CUT so that the driver fails the step instead of passing over a static that
        // was not measured.
        return "CUT " + std::to_string(GetDlgCtrlID(control)) + " (no device context)";
    }
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    // WM_GETFONT answers null for a control that uses the system font.
    const HGDIOBJ previous = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE needed{};
    // A control lower than two text lines cannot wrap: with a font 16 pixels high, a height of 31
    // is measured as one line and 32 with wrapping.
    const bool oneLine = kind == SS_LEFTNOWORDWRAP || kind == SS_SIMPLE || client.bottom < 2 * metrics.tmHeight;
    if (oneLine) {
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &needed);
    } else {
        // DT_CALCRECT draws nothing and only extends the rectangle downwards; a single word wider
        // than the control widens it too, so the width check below still catches it. DT_NOPREFIX
        // is needed because Shown has already removed the markers.
        RECT wrapped{0, 0, client.right, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &wrapped,
                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        needed = {wrapped.right, wrapped.bottom};
    }
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    // and the control itself lies inside the window's client area, where it can be seen
    RECT place{};
    GetWindowRect(control, &place);
    // Turns both corners from screen coordinates into client coordinates of the window, so they
    // compare with `room`, which starts at 0,0.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    RECT room{};
    GetClientRect(window, &room);
    const bool inside = place.left >= 0 && place.top >= 0 && place.right <= room.right && place.bottom <= room.bottom;
    const bool fits = needed.cx <= client.right && needed.cy <= client.bottom;
    // CUT goes before OFF: a text of 120x16 in a client area of 100x16 is CUT wherever the control
    // lies, and its position is added only when it is outside.
    return std::string(!fits ? "CUT " : inside ? "fits " : "OFF ") + std::to_string(GetDlgCtrlID(control)) + " " +
           std::to_string(needed.cx) + "x" + std::to_string(needed.cy) + " in " + std::to_string(client.right) +
           "x" + std::to_string(client.bottom) +
           (inside ? std::string()
                   : " at " + std::to_string(place.left) + "," + std::to_string(place.top) + " outside the window's " +
                         std::to_string(room.right) + "x" + std::to_string(room.bottom)) +
           ": " + OneLine(text);
}

// Window class names ignore case, hence lstrcmpiW. Returning TRUE keeps the enumeration going,
// which also reaches nested children.
BOOL CALLBACK AddStatic(HWND control, LPARAM list)
{
    wchar_t kind[32] = {};
    GetClassNameW(control, kind, 32);
    if (lstrcmpiW(kind, L"Static") == 0) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(control);
    }
    return TRUE;
}

void Report(HWND window, DWORD driver)
{
    const std::wstring name = kFitReportName + std::to_wstring(driver);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, name.c_str());
    if (mapping == nullptr) {
        return;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kFitReportBytes);
    if (view != nullptr) {
        std::string report = "awareness " +
                             Utf8(Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                                          L"dpiAwareness")) +
                             "|" +
                             Utf8(Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware")) +
                             "\n";
        std::vector<HWND> statics;
        EnumChildWindows(window, AddStatic, reinterpret_cast<LPARAM>(&statics));
        for (HWND control : statics) {
            const std::string line = Measure(control, window);
            if (!line.empty()) {
                report += line + "\n";
            }
        }
        // Leaves one byte for the NUL, so a report is at most 262143 bytes long and the copy below
        // stays inside the view.
        report.resize(std::min<size_t>(report.size(), kFitReportBytes - 1));
        std::memcpy(view, report.c_str(), report.size() + 1);
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
}

}  // namespace

}  // namespace window_driver

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Registering the same text gives the same message number in the driver and in this process,
    // so the two agree without a fixed number.
    static const UINT message = RegisterWindowMessageW(window_driver::kFitMessage);
    if (code == HC_ACTION) {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (sent->message == message) {
            window_driver::Report(sent->hwnd, static_cast<DWORD>(sent->wParam));
        }
    }
    // Passed on in every case, so other hooks in the chain still see the call.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
