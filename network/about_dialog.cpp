/*
 * Builds the about dialog in code: a frame, a fixed text and an OK button, placed in dialog units
 * that are turned into pixels from the metrics of the dialog font. The fixed size and the
 * positions therefore follow the font in use.
 */
#include "network/about_dialog.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace larkspan {

namespace {

const char* const kAboutText =
    "\nLarkspan\n\nDas Programm fuehrt einen Software-Update fuer netzwerkfaehige Quorvane Geraete "
    "durch.\nBitte "
    "nur auf Anweisung von Quorvane und mit von Quorvane zur Verfuegung gestellten Firmware-Dateien "
    "anwenden!\n\nDie Firmware-Aktualisierung erfolgt ueber die Upload-Funktion und Auswahl der gewuenschten "
    "Datei.\n\nMit Hilfe der Download-Fuktion kann die Konfiguration eines Geraetes in eine Datei gesichert "
    "werden.\nDiese Sicherung kann in jedes gleichartige Geraet mit der Upload-Funktion zurueckgespielt "
    "werden.\n\nFolgende Quorvane-Geraete werden unterstuetzt:\n- QV410B\n- Tessel V\n";

/// Dialog units to pixels as the dialog manager does: the average width of the letters and the line height of
/// the dialog font are the base units.
class DialogUnits {
public:
    // The width of 52 letters divided by 26 is twice the average, and adding 1 before halving
    // rounds it: 312 pixels give 12, then 13 / 2 = 6.
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        m_baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
        m_baseY = metrics.height();
    }
    QRect rect(int x, int y, int cx, int cy) const { return {px(x), py(y), px(cx), py(cy)}; }
    // Multiplies before dividing to lose less: with a base of 6, 7 units give 42 / 4 = 10, while
    // dividing first would give 6.
    int px(int units) const { return units * m_baseX / 4; }
    int py(int units) const { return units * m_baseY / 8; }

private:
    int m_baseX = 6;
    int m_baseY = 13;
};

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog401"));
    setWindowTitle(QStringLiteral("About Larkspan"));
    QFont dialogFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    const DialogUnits units(dialogFont);
    setFixedSize(units.px(259), units.py(250));

    auto* group = new QGroupBox(QStringLiteral("Ueber dieses Program ..."), this);
    group->setGeometry(units.rect(7, 7, 245, 236));

    // A child of the dialog, not of the group box, so its place counts from the dialog's corner;
    // created later, it lies above the frame.
    auto* label = new QLabel(QString::fromLatin1(kAboutText), this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setGeometry(units.rect(16, 18, 227, 160));

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("id1"));
    ok->setDefault(true);
    ok->setGeometry(units.rect(100, 210, 50, 14));
    // Closes the dialog with the result 1, the value of QDialog::Accepted.
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
}

}  // namespace larkspan
