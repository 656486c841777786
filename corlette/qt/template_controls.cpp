/*
 * Turns a dialog template into Qt widgets and gives one way to read and write their texts.
 * BuildTemplateControls has CreateControl make each widget by its kind, place it in pixels and
 * apply its id and initial state; group boxes are pushed to the back afterwards. ControlText and
 * SetControlText later recognise the widget's class by cast. Two small widget classes add what the
 * plain Qt ones lack: signals for the list opening and closing, and a label that remembers its
 * text as set.
 */
#include "corlette/qt/template_controls.h"

#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>

#include "corlette/qt/corlette_resources.h"

namespace corlette {

NotifyingComboBox::NotifyingComboBox(QWidget* parent) : QComboBox(parent) {}

void NotifyingComboBox::showPopup()
{
    // The flag pairs the signals: a repeated showPopup reports nothing new, and a hidePopup
    // without an open list reports no close-up.
    if (!m_droppedDown) {
        m_droppedDown = true;
        // A directly connected slot finishes here, so rows it changes are in place when the list
        // opens.
        emit droppedDown();
    }
    QComboBox::showPopup();
}

void NotifyingComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (m_droppedDown) {
        m_droppedDown = false;
        // A row picked in the list becomes the selection only after the list has closed; the close-up is
        // reported once it has, so that it sees the row chosen.
        QMetaObject::invokeMethod(this, &NotifyingComboBox::closedUp, Qt::QueuedConnection);
    }
}

StaticText::StaticText(QWidget* parent) : QLabel(parent)
{
    // Without this QLabel guesses the format, and text that looks like markup would be rendered as
    // rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void StaticText::SetWindowText(const QString& text)
{
    m_text = text;
    QString shown = text;
    // The pair has to go first: "A\r\nB" becomes "A\nB", while replacing the single '\r' first
    // would give two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QChar(u'\r'), QChar(u'\n'));
    setText(shown);
}

namespace {

QWidget* CreateControl(const ControlTemplate& control, QWidget* client, platform::DialogBaseUnits units)
{
    const QString text = QString::fromUtf16(control.text);
    QRect geometry = platform::DialogRectToPixels(control.x, control.y, control.width, control.height, units);
    QWidget* widget = nullptr;
    switch (control.kind) {
    case ControlKind::ComboBox: {
        auto* combo = new NotifyingComboBox(client);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // The template height includes the dropped list; with visual styles the list shows up to 30 rows.
        combo->setMaxVisibleItems(30);
        geometry.setHeight(combo->sizeHint().height());
        widget = combo;
        break;
    }
    case ControlKind::StaticLeft:
    case ControlKind::StaticCentre:
    case ControlKind::StaticLeftNoPrefix: {
        auto* label = new StaticText(client);
        label->setAlignment(control.kind == ControlKind::StaticCentre ? Qt::AlignHCenter | Qt::AlignTop
                                                                      : Qt::AlignLeft | Qt::AlignTop);
        label->SetWindowText(text);
        widget = label;
        break;
    }
    case ControlKind::StaticIcon: {
        auto* label = new QLabel(client);
        label->setPixmap(CorletteIcon().pixmap(32, 32));
        // An icon static sizes itself to the icon.
        geometry.setSize(QSize(32, 32));
        widget = label;
        break;
    }
    case ControlKind::GroupBox: {
        auto* group = new QGroupBox(text, client);
        widget = group;
        break;
    }
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        auto* button = new QPushButton(text, client);
        // A focused auto-default button takes Enter; the default button gets it while no other
        // such button has the focus.
        button->setAutoDefault(true);
        button->setDefault(control.kind == ControlKind::DefaultPushButton);
        widget = button;
        break;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(client);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        // Opaque: a step repaints the bar alone, not the group box behind it with its caption.
        bar->setAutoFillBackground(true);
        widget = bar;
        break;
    }
    }
    widget->setGeometry(geometry);
    widget->setProperty(kControlIdProperty, control.id);
    // Controls with kIdStatic share one object name, so a search by name cannot tell them apart.
    widget->setObjectName(control.id == kIdStatic ? QStringLiteral("static") : QString::number(control.id));
    widget->setEnabled(control.enabled);
    // An explicit hide outlasts the showing of the parent, so a control that starts invisible
    // stays so until it is shown itself.
    widget->setVisible(control.visible);
    return widget;
}

}  // namespace

QList<QWidget*> BuildTemplateControls(const DialogTemplate& dialog, QWidget* client,
                                      platform::DialogBaseUnits units)
{
    QList<QWidget*> controls;
    for (const ControlTemplate& control : dialog.controls) {
        controls.append(CreateControl(control, client, units));
    }
    // Frames stay behind the controls they enclose, whatever their place in the template.
    for (QWidget* control : controls) {
        // Only the stacking changes, not the returned order. Of two overlapping frames the later
        // one in the template ends up behind.
        if (qobject_cast<QGroupBox*>(control) != nullptr) {
            control->lower();
        }
    }
    return controls;
}

QString ControlText(QWidget* control)
{
    if (auto* label = qobject_cast<StaticText*>(control)) {
        return label->WindowText();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        return button->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        return group->title();
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        return combo->currentText();
    }
    // Reached by the icon's plain QLabel and the progress bar, and also by a null control, since
    // qobject_cast passes null through.
    return {};
}

void SetControlText(QWidget* control, const QString& text)
{
    if (auto* label = qobject_cast<StaticText*>(control)) {
        label->SetWindowText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // Changes the edit field only; the selected row stays as it was.
        combo->setEditText(text);
    }
}

}  // namespace corlette
