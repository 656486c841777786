#include "larkspan/qt/about_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "larkspan/engine/window_layout.h"
#include "qt/dialog_units.h"

namespace larkspan {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog401"));
    setWindowTitle(QString::fromLatin1(kAboutCaption));
    // the dialog font ("MS Sans Serif", 8 points) and its units, as every dialog template is laid out
    setFont(platform::DialogFont());
    // Measured after the font is set, since the units depend on it; earlier, the sizes would fit
    // another font.
    const platform::DialogBaseUnits units = platform::BaseUnitsOf(font());
    const auto rect = [units](int x, int y, int width, int height) {
        return platform::DialogRectToPixels(x, y, width, height, units);
    };
    // The children's rectangles below are laid out for this one size, so the dialog cannot be
    // resized.
    setFixedSize(rect(0, 0, 259, 250).size());

    auto* group = new QGroupBox(QString::fromLatin1(kAboutGroupText), this);
    group->setGeometry(rect(7, 7, 245, 236));

    auto* label = new QLabel(QString::fromLatin1(kAboutText), this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setGeometry(rect(16, 18, 227, 160));

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("id1"));
    // Return presses the button too.
    ok->setDefault(true);
    ok->setGeometry(rect(100, 210, 50, 14));
    // The result 1 tells OK apart from the 2 that reject() gives.
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
}

}  // namespace larkspan
