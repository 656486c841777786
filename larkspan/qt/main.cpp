#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "larkspan/engine/device_session.h"
#include "larkspan/engine/larkspan_settings.h"
#include "larkspan/qt/larkspan_window.h"
#include "larkspan/engine/settings_location.h"
#include "larkspan/qt/window_services.h"
#include "qt/qt_translations.h"
#include "platform/process/secret_memory.h"
#include "platform/console/window_command_line.h"

int main(int argc, char* argv[])
{
    if (const auto exitCode = platform::handleWindowCommandLine(
            argc, argv, "Larkspan",
            "Uploads firmware, web pages or a configuration backup to a networked Quorvane device,\n"
            "or downloads its configuration. Larkspan.ini in the current directory holds the settings\n"
            "when it is there and you may write it; otherwise ~/.config/Quorvane/Larkspan.ini does\n"
            "(a read-only one in the current directory is read first, as a preset).",
            std::cout)) {
        return *exitCode;
    }
    // the password field's text must not end up in a core file
    platform::KeepMemoryOutOfCoreDumps();
    QApplication app(argc, argv);
    // the desktop's menu entry, so that a Wayland session shows the window with its icon
    QGuiApplication::setDesktopFileName(QStringLiteral("larkspan"));
    platform::installQtTranslations(app, QLocale::system());
    const std::filesystem::path startDir = larkspan::startDirectory();
    larkspan::LarkspanSettings settings = larkspan::loadSettings(
        larkspan::settingsLocation(startDir, larkspan::userConfigFolder()), std::cout);
    larkspan::DeviceSession session;
    larkspan::QtWindowServices services;
    larkspan::LarkspanWindow window(settings, session, services, std::cout);
    // an icon file in the start directory is used as before; a start from the menu takes the installed one
    const QString iconFile = QStringLiteral("Larkspan.ico");
    window.loadIcons(QFileInfo::exists(iconFile) ? iconFile : QStringLiteral(":/larkspan/Larkspan.ico"));
    window.show();
    const int exitCode = app.exec();
    session.closeDevice();
    std::cout.flush();
    return exitCode;
}
