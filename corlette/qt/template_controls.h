#pragma once

#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QWidget>

#include "qt/dialog_units.h"
#include "corlette/engine/dialog_templates.h"

namespace corlette {

/// A combo box that reports when its list drops down and closes up, as the Windows combo box notifies its
/// dialog (drop-down before the list opens, close-up once it has closed and a row picked in it is selected).
class NotifyingComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit NotifyingComboBox(QWidget* parent = nullptr);
    void showPopup() override;
    void hidePopup() override;

signals:
    void droppedDown();
    void closedUp();

private:
    bool m_droppedDown = false;
};

/// A static text control. It keeps the text exactly as set (carriage returns and all) and shows carriage
/// returns as line breaks, as the Windows static control draws them.
class StaticText : public QLabel {
    Q_OBJECT
public:
    explicit StaticText(QWidget* parent = nullptr);
    void SetWindowText(const QString& text);
    QString WindowText() const { return m_text; }

private:
    QString m_text;
};

/// Name of the property that carries a control's template id.
inline constexpr char kControlIdProperty[] = "controlId";

/// Builds the controls of `dialog` into `client` at their converted positions, in template order, with their
/// ids (object name and property), texts and initial states. Returns them in template order.
QList<QWidget*> BuildTemplateControls(const DialogTemplate& dialog, QWidget* client,
                                      platform::DialogBaseUnits units);

/// Text of a template control, whatever its class (static, button, group box, combo box edit field).
QString ControlText(QWidget* control);
void SetControlText(QWidget* control, const QString& text);

}  // namespace corlette
