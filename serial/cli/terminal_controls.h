#pragma once

#include <QString>

#include <map>
#include <mutex>
#include <vector>

#include "serial/engine/dialog_controls.h"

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

/// The main dialog's controls for a program without a window: every control keeps its state so the engine
/// reads back what it wrote, boxes are recorded and answered without asking, and every file dialog is
/// answered with the file named on the command line. Calls are served on the calling thread; all methods
/// are thread-safe.
class TerminalControls : public DialogControls {
public:
    /// `deviceRows`: the device list; `answerQuestionsWithOk`: how an OK/Cancel question (the compatibility
    /// question) is answered.
    TerminalControls(const std::vector<QString>& deviceRows, bool answerQuestionsWithOk);

    void SetFileAnswer(const QString& path);
    /// Boxes raised since the last call, oldest first.
    std::vector<RaisedBox> TakeBoxes();
    ControlsSnapshot Snapshot();

    // DialogControls
    void SetText(int id, const QString& text) override;
    QString Text(int id) override;
    void Enable(int id, bool enabled) override;
    bool IsEnabled(int id) override;
    void Show(int id, bool visible) override;
    bool IsVisible(int id) override;
    void SetFocus(int id) override;
    void ComboReset(int id) override;
    int ComboAdd(int id, const QString& text) override;
    int ComboCount(int id) override;
    QString ComboRowText(int id, int row) override;
    int ComboSelection(int id) override;
    bool ComboSelect(int id, int row) override;
    void ProgressSetRange(int low, int high) override;
    void ProgressSetPos(int pos) override;
    int ProgressPos() override;
    void ProgressSetStep(int step) override;
    void ProgressStepIt() override;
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
    struct Control {
        QString text;
        bool enabled = true;
        bool visible = true;
        std::vector<QString> rows;
        int selection = -1;
    };

    std::mutex m_mutex;
    std::map<int, Control> m_controls;
    const bool m_answerQuestionsWithOk;
    QString m_fileAnswer;
    std::vector<RaisedBox> m_boxes;
    int m_progressLow = 0, m_progressHigh = 100, m_progressPos = 0, m_progressStep = 10, m_progressSteps = 0;
};

}  // namespace corlette::cli
