#include <windows.h>

#include <commctrl.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "larkspan/engine/device_session.h"
#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/win32/main_window.h"
#include "platform/secret_memory.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int showMode)
{
    // the password field's text must not end up in a crash dump
    platform::KeepMemoryOutOfCoreDumps();
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    // the settings file lives in the directory the program starts in
    std::error_code error;
    std::filesystem::path startDir = std::filesystem::current_path(error);
    if (error) {
        startDir = ".";
    }
    larkspan::LarkspanSettings settings = larkspan::loadSettings(startDir, std::cout);
    if (!larkspan::win32::MainWindow::registerClass(instance)) {
        return 0;
    }
    larkspan::DeviceSession session;
    larkspan::win32::MainWindow window(instance, settings, session, std::cout);
    if (!window.create(showMode)) {
        return 0;
    }
    window.loadIcons(L"Larkspan.ico");

    MSG msg{};
    int exitCode = 0;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            exitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (got == -1) {
            break;
        }
        if (window.translateDialogKeys(msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    session.closeDevice();
    std::cout.flush();
    return exitCode;
}
