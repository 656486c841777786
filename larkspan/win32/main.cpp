#include <windows.h>

#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "larkspan/engine/device_session.h"
#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/engine/settings_location.h"
#include "larkspan/win32/main_window.h"
#include "platform/console/program_arguments.h"
#include "platform/process/secret_memory.h"
#include "platform/console/window_command_line.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int showMode)
{
    // --version and --help answer on standard output and open no window
    platform::ProgramArguments arguments(0, nullptr);
    if (const auto exitCode = platform::handleWindowCommandLine(
            arguments.Count(), arguments.Values(), "Larkspan", "Larkspan updates networked Quorvane devices.",
            std::cout)) {
        std::cout.flush();
        return *exitCode;
    }

    // the password field's text must not end up in a crash dump
    platform::KeepMemoryOutOfCoreDumps();
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    // The diagnostics are lines that end in CR LF already: standard output takes them as they are, or its text
    // mode would make every line end CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);

    // a Larkspan.ini in the start directory when this user may write it (or as a preset when not), else the
    // user's own in %APPDATA%\Quorvane: the menu starts the program in the install folder
    const std::filesystem::path startDir = larkspan::startDirectory();
    larkspan::LarkspanSettings settings = larkspan::loadSettings(
        larkspan::settingsLocation(startDir, larkspan::userConfigFolder()), std::cout);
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
