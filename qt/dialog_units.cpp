#include "qt/dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace platform {

namespace {

// MulDiv: the product over the divisor, rounded half away from zero.
int MulDiv(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

QFont DialogFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogBaseUnits units;
    units.x = (letters / 26 + 1) / 2;  // letters / 52, rounded
    units.y = metrics.height();
    return units;
}

int DialogUnitsToPixelsX(int x, DialogBaseUnits base)
{
    return MulDiv(x, base.x, 4);
}

int DialogUnitsToPixelsY(int y, DialogBaseUnits base)
{
    return MulDiv(y, base.y, 8);
}

QRect DialogRectToPixels(int x, int y, int width, int height, DialogBaseUnits base)
{
    return QRect(DialogUnitsToPixelsX(x, base), DialogUnitsToPixelsY(y, base),
                 DialogUnitsToPixelsX(width, base), DialogUnitsToPixelsY(height, base));
}

}  // namespace platform
