#include <windows.h>

#include <commctrl.h>

#include "corlette/win32/corlette_dialog.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int /*show*/)
{
    // Every common control class the program might use (the progress bar among them), as one set.
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof classes;
    classes.dwICC = 0xFF;
    InitCommonControlsEx(&classes);
    {
        corlette::win32::CorletteDialog dialog;
        dialog.Run();
    }
    return 0;
}
