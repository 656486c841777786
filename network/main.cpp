/*
 * Starts the window program: loads the settings from the current directory, builds the session and
 * the window, runs the Qt event loop and closes the connection when it ends.
 */
#include <QApplication>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "network/device_session.h"
#include "network/larkspan_settings.h"
#include "network/larkspan_window.h"
#include "network/window_services.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::error_code error;
    // The error_code overload does not throw when the current directory cannot be determined; "."
    // then takes its place.
    std::filesystem::path startDir = std::filesystem::current_path(error);
    if (error) {
        startDir = ".";
    }
    larkspan::LarkspanSettings settings = larkspan::loadSettings(startDir, std::cout);
    larkspan::DeviceSession session;
    larkspan::QtWindowServices services;
    larkspan::LarkspanWindow window(settings, session, services, std::cout);
    window.loadIcons(QStringLiteral("Larkspan.ico"));
    window.show();
    const int exitCode = app.exec();
    session.closeDevice();
    std::cout.flush();
    return exitCode;
}
