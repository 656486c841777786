#pragma once

#include <QString>

#include <mutex>
#include <vector>

#include "corlette/engine/control_store.h"

namespace corlette::cli {

/// One message box as the engine raised it.
struct RaisedBox {
    QString text;
    QString caption;
    MessageButtons buttons;
    MessageIcon icon;
};

/// What a progress display needs of a controller at one moment.
struct ControlsSnapshot {
    QString status;
    int progressLow = 0;
    int progressHigh = 0;
    int progressPos = 0;
    int progressSteps = 0;  ///< StepIt calls since the last SetRange
};

/// The main dialog's controls for a program without a window: the controls keep their state, boxes are
/// recorded and answered without asking, and every file dialog is
/// answered with the file named on the command line. Calls are served on the calling thread; all methods
/// are thread-safe.
class TerminalControls : public ControlStore {
public:
    /// `deviceRows`: the device list; `answerQuestionsWithOk`: how an OK/Cancel question (the compatibility
    /// question) is answered.
    TerminalControls(const std::vector<QString>& deviceRows, bool answerQuestionsWithOk);

    void SetFileAnswer(const QString& path);
    /// Boxes raised since the last call, oldest first.
    std::vector<RaisedBox> TakeBoxes();
    ControlsSnapshot Snapshot();

    // DialogControls: boxes, file dialogs and the window's services
    MessageResult MessageBox(const QString& text, const QString& caption, MessageButtons buttons,
                             MessageIcon icon) override;
    QString ChooseFile(const FileDialogRequest& request) override;
    bool RunAboutBox(const QString& deviceText) override;
    int ControlWidth(int id) override;
    int TextWidth(int id, const QString& text) override;
    void CheckLanguageItem(int index) override;
    void StartTimer(int id, int periodMs) override;
    void Wait(std::chrono::milliseconds duration) override;
    void ExitProcess(int code) override;

private:
    std::mutex m_mutex;
    const bool m_answerQuestionsWithOk;
    QString m_fileAnswer;
    std::vector<RaisedBox> m_boxes;
};

}  // namespace corlette::cli
