#pragma once

#include <QString>
#include <optional>

#include "larkspan/engine/larkspan_ui.h"

class QWidget;

namespace larkspan {

/// The window's ways out to the desktop: boxes, file dialogs, the About dialog, starting a program and ending
/// the event loop. Tests put their own in place to answer without showing anything.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    virtual void messageBox(QWidget* owner, BoxKind kind, const QString& text) = 0;
    /// "Notion" with OK and Cancel and no icon; true for OK.
    virtual bool confirm(QWidget* owner, const QString& text) = 0;
    /// "Notion" with a question icon, Yes and No; true for Yes.
    virtual bool askYesNo(QWidget* owner, const QString& text) = 0;
    /// The system's warning sound, for a command that cannot run now.
    virtual void beep() = 0;
    virtual std::optional<QString> openFile(QWidget* owner, const QString& lastPath) = 0;
    virtual std::optional<QString> saveFile(QWidget* owner, const QString& lastPath) = 0;
    /// Shows the About dialog modally; false when it cannot be shown.
    virtual bool showAbout(QWidget* owner) = 0;
    /// Starts `program` detached in `workingDirectory`; false when it did not start.
    virtual bool startProgram(const QString& program, const QString& workingDirectory) = 0;
    /// Ends the event loop with `exitCode`.
    virtual void quit(int exitCode) = 0;
};

/// The real desktop: Qt's message boxes and file dialogs, QProcess for the restart.
class QtWindowServices : public WindowServices {
public:
    void messageBox(QWidget* owner, BoxKind kind, const QString& text) override;
    bool confirm(QWidget* owner, const QString& text) override;
    bool askYesNo(QWidget* owner, const QString& text) override;
    void beep() override;
    std::optional<QString> openFile(QWidget* owner, const QString& lastPath) override;
    std::optional<QString> saveFile(QWidget* owner, const QString& lastPath) override;
    bool showAbout(QWidget* owner) override;
    bool startProgram(const QString& program, const QString& workingDirectory) override;
    void quit(int exitCode) override;
};

}  // namespace larkspan
