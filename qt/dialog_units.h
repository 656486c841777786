#pragma once

#include <QFont>
#include <QRect>

namespace platform {

/// Horizontal and vertical base units of a dialog font, as the Windows dialog manager derives them: the
/// average width of the 52 Latin letters (rounded) and the font's height.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};

/// The font of the dialog templates ("MS Shell Dlg", 8 points): the platform's default sans font at 8 points.
QFont DialogFont();

DialogBaseUnits BaseUnitsOf(const QFont& font);

/// Converts dialog units to pixels: x * base.x / 4 and y * base.y / 8, rounded to nearest.
int DialogUnitsToPixelsX(int x, DialogBaseUnits base);
int DialogUnitsToPixelsY(int y, DialogBaseUnits base);
/// A template rectangle (x, y, width, height in dialog units) in pixels.
QRect DialogRectToPixels(int x, int y, int width, int height, DialogBaseUnits base);

}  // namespace platform
