#pragma once

#include <QDialog>
#include <QList>

namespace corlette {

/// The Info dialog, template 100: icon, product and version, maker, OK and the device line 1012.
class InfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit InfoDialog(QWidget* parent);
    /// Control of the template by id (1 is OK, 1012 the device line).
    QWidget* Control(int id) const;
    QList<QWidget*> Controls() const { return m_controls; }

protected:
    QList<QWidget*> m_controls;
};

/// The Info dialog of the system menu: nothing of its own, the device line stays empty.
class CAboutDlg : public InfoDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent) : InfoDialog(parent) {}
};

/// The Info dialog of the Info button: shows the device line handed over by the controller each time it is
/// shown.
class AboutBox : public InfoDialog {
    Q_OBJECT
public:
    AboutBox(QWidget* parent, QString deviceText);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_deviceText;
};

}  // namespace corlette
