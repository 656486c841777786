#include <QGuiApplication>
#include <QLocale>
#include <iostream>

#include "qt/qt_translations.h"
#include "platform/console/window_command_line.h"
#include "corlette/qt/corlette_app.h"

int main(int argc, char* argv[])
{
    if (const auto exitCode = platform::handleWindowCommandLine(
            argc, argv, "Corlette",
            "Loads firmware into a Quorvane device through its serial bootloader, reads it back\n"
            "and compares it. The window lists the serial ports; the device is found when it powers\n"
            "on in its bootloader.",
            std::cout)) {
        return *exitCode;
    }
    corlette::CCorletteApp app(argc, argv);
    // the desktop's menu entry, so that a Wayland session shows the window with its icon
    QGuiApplication::setDesktopFileName(QStringLiteral("corlette"));
    platform::installQtTranslations(app, QLocale::system());
    // Whatever InitInstance does or returns, a normal end reports 0.
    app.InitInstance();
    return 0;
}
