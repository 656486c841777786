#pragma once

#include <QIcon>

namespace corlette {

/// Registers the program's embedded resources (the icon); safe to call more than once.
void InitCorletteResources();

/// The application icon (icon resource 128), in its 32 and 16 pixel sizes.
QIcon CorletteIcon();

}  // namespace corlette
