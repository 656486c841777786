#include "larkspan/win32/about_dialog.h"

#include <string>

#include "larkspan/engine/window_layout.h"
#include "platform/text/text.h"

namespace larkspan::win32 {

namespace {

INT_PTR CALLBACK aboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
        case WM_INITDIALOG: {
            // the text has one source, shared with the other window of this program
            const std::u16string text = platform::Utf8ToUtf16(kAboutText);
            SetDlgItemTextW(dialog, kAboutTextId, reinterpret_cast<const wchar_t*>(text.c_str()));
            return TRUE;  // the system sets the focus
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                EndDialog(dialog, 1);
            } else if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 2);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

bool showAboutDialog(HINSTANCE instance, HWND owner)
{
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(kAboutDialogId), owner, &aboutProc, 0) != -1;
}

}  // namespace larkspan::win32
