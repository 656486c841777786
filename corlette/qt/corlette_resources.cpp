#include "corlette/qt/corlette_resources.h"

#include <QtGlobal>

// The resource initialiser has to be named outside any namespace.
static void InitCorletteResourceFile()
{
    Q_INIT_RESOURCE(corlette);
}

namespace corlette {

void InitCorletteResources()
{
    static const bool registered = (InitCorletteResourceFile(), true);
    (void)registered;
}

QIcon CorletteIcon()
{
    InitCorletteResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/corlette/corlette.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/corlette/corlette-16.png"), QSize(16, 16));
    return icon;
}

}  // namespace corlette
