#include "corlette/qt/about_dialog.h"

#include <QPushButton>

#include "qt/dialog_units.h"
#include "corlette/engine/dialog_templates.h"
#include "corlette/qt/template_controls.h"

namespace corlette {

InfoDialog::InfoDialog(QWidget* parent) : QDialog(parent)
{
    const DialogTemplate& dialog = InfoDialogTemplate();
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf16(dialog.caption));
    setFont(platform::DialogFont());
    // The font has to be set before this: the base units come from it, and both the controls and
    // the fixed size are converted with them.
    const platform::DialogBaseUnits units = platform::BaseUnitsOf(font());
    m_controls = BuildTemplateControls(dialog, this, units);
    setFixedSize(platform::DialogUnitsToPixelsX(dialog.width, units),
                 platform::DialogUnitsToPixelsY(dialog.height, units));
    if (auto* ok = qobject_cast<QPushButton*>(Control(kIdOk))) {
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        ok->setFocus();
    }
}

QWidget* InfoDialog::Control(int id) const
{
    for (QWidget* control : m_controls) {
        if (control->property(kControlIdProperty).toInt() == id) {
            return control;
        }
    }
    return nullptr;
}

AboutBox::AboutBox(QWidget* parent, QString deviceText) : InfoDialog(parent), m_deviceText(std::move(deviceText)) {}

void AboutBox::showEvent(QShowEvent* event)
{
    // Filled before the base class handles the event; a template without this line just shows no
    // text.
    if (QWidget* line = Control(kIdAboutDeviceLine)) {
        SetControlText(line, m_deviceText);
    }
    InfoDialog::showEvent(event);
}

}  // namespace corlette
