/*
 * Shows a modal dialog built from an in-memory template and reports whether OK closed it. The
 * address of the caller's string travels as the creation parameter into the dialog's DWLP_USER
 * slot, where the show handler picks it up.
 */
#include "corlette/win32/info_dialog.h"

#include "corlette/engine/control_ids.h"
#include "corlette/engine/dialog_templates.h"
#include "corlette/win32/dialog_template_builder.h"

namespace corlette::win32 {

namespace {

INT_PTR CALLBACK InfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;  // the focus goes to the first tab stop, the OK button
    case WM_SHOWWINDOW: {
        // Every show notification writes the device line, as the dialog's own handler does.
        const auto* deviceText = reinterpret_cast<const std::u16string*>(GetWindowLongPtrW(dialog, DWLP_USER));
        // Null until WM_INITDIALOG has stored the address.
        if (deviceText != nullptr) {
            SetDlgItemTextW(dialog, kIdAboutDeviceLine, reinterpret_cast<const wchar_t*>(deviceText->c_str()));
        }
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

bool RunInfoDialog(HWND owner, const std::u16string& deviceText)
{
    constexpr DWORD kStyle = DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Built on the first call and reused by later ones; only the device text differs between
    // calls.
    static const DialogTemplateBuffer buffer(InfoDialogTemplate(), {kStyle, 0, kAppIcon});
    // Passing the string's address works because this call returns only after the dialog has
    // ended. A failed creation gives 0 or -1, hence false.
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), buffer.Get(), owner, InfoDialogProc,
                                                   reinterpret_cast<LPARAM>(&deviceText));
    return result == IDOK;
}

}  // namespace corlette::win32
