/*
 * Answers the window's requests with modal Qt dialogs and application calls. Each box or file
 * dialog is built on the stack and blocks in exec() until the user answers, and the answer comes
 * back as a bool or an optional path. Nothing is remembered between calls: the caller passes in
 * the last path and keeps the new one.
 */
#include "larkspan/qt/window_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>

#include "larkspan/qt/about_dialog.h"
#include "larkspan/engine/text_table.h"

namespace larkspan {

void QtWindowServices::messageBox(QWidget* owner, BoxKind kind, const QString& text)
{
    // Only BoxKind::Error gets the critical icon and error title; every other kind is shown as
    // information.
    const bool error = kind == BoxKind::Error;
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromLatin1(error ? kErrorTitle : kNotionTitle), text, QMessageBox::Ok, owner);
    // paths, hosts and device texts are shown as they are, never read as markup
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtWindowServices::confirm(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kNotionTitle), text,
                    QMessageBox::Ok | QMessageBox::Cancel, owner);
    box.setTextFormat(Qt::PlainText);
    // Esc or closing the box counts as Cancel, so only a press of OK gives true.
    return box.exec() == QMessageBox::Ok;
}

bool QtWindowServices::askYesNo(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kNotionTitle), text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    // No doubles as the escape button, so dismissing the question gives false.
    return box.exec() == QMessageBox::Yes;
}

void QtWindowServices::beep()
{
    QApplication::beep();
}

std::optional<QString> QtWindowServices::openFile(QWidget* owner, const QString& lastPath)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("All Files (*.*)"), QStringLiteral("QV Spic32 Files (*.spic32)"),
                           QStringLiteral("QV Bin Files (*.bin)")});
    dialog.selectNameFilter(QStringLiteral("All Files (*.*)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // With no earlier path the dialog keeps its own starting folder; otherwise it opens with that
    // file preselected.
    if (!lastPath.isEmpty()) {
        dialog.selectFile(lastPath);
    }
    // Cancelling and an empty selection both come back as nullopt, so the caller has one case to
    // check.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtWindowServices::saveFile(QWidget* owner, const QString& lastPath)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("QV Config Files (*.qvconf)"), QStringLiteral("All Files (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // Proposes the earlier name; the window's first value, ".qvconf", is just an extension to
    // complete.
    dialog.selectFile(lastPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

bool QtWindowServices::showAbout(QWidget* owner)
{
    AboutDialog dialog(owner);
    dialog.exec();
    return true;
}

bool QtWindowServices::startProgram(const QString& program, const QString& workingDirectory)
{
    // The path is passed apart from the empty argument list, so spaces in it do not split it. The
    // new process outlives this one.
    return QProcess::startDetached(program, {}, workingDirectory);
}

void QtWindowServices::quit(int exitCode)
{
    // This only tells the event loop to leave: the call returns to its caller, and app.exec()
    // later hands exitCode to main.
    QApplication::exit(exitCode);
}

}  // namespace larkspan
