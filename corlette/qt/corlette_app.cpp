#include "corlette/qt/corlette_app.h"

#include <QFileInfo>

#include "corlette/qt/corlette_dialog.h"
#include "corlette/qt/corlette_resources.h"

namespace corlette {

CCorletteApp::CCorletteApp(int& argc, char** argv) : QApplication(argc, argv) {}

bool CCorletteApp::InitInstance()
{
    // The profile lives under the maker's name and the executable's name without extension.
    setOrganizationName(QStringLiteral("Quorvane"));
    setApplicationName(QFileInfo(applicationFilePath()).completeBaseName());
    InitCorletteResources();
    {
        CorletteDialog dialog;
        dialog.exec();
    }
    return false;
}

}  // namespace corlette
