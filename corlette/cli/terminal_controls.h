#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "corlette/engine/control_store.h"

namespace corlette::cli {

/// One message box as the engine raised it.
struct RaisedBox {
    std::u16string text;
    std::u16string caption;
    MessageButtons buttons;
    MessageIcon icon;
};

/// The main dialog's controls for a program without a window: the controls keep their state, boxes are
/// recorded and answered without asking, and every file dialog is
/// answered with the file named on the command line. Calls are served on the calling thread; all methods
/// are thread-safe.
class TerminalControls : public ControlStore {
public:
    /// `answerQuestionsWithOk`: how an OK/Cancel question (the compatibility question) is answered.
    explicit TerminalControls(bool answerQuestionsWithOk);

    void SetFileAnswer(const std::u16string& path);
    /// Boxes raised since the last call, oldest first.
    std::vector<RaisedBox> TakeBoxes();

    // DialogControls: boxes, file dialogs and the window's services
    MessageResult MessageBox(const std::u16string& text, const std::u16string& caption,
                             MessageButtons buttons, MessageIcon icon) override;
    std::u16string ChooseFile(const FileDialogRequest& request) override;
    bool RunAboutBox(const std::u16string& deviceText) override;
    int ControlWidth(int id) override;
    int TextWidth(int id, const std::u16string& text) override;
    void CheckLanguageItem(int index) override;
    void StartTimer(int id, int periodMs) override;
    void Wait(std::chrono::milliseconds duration) override;
    void ExitProcess(int code) override;

private:
    std::mutex m_mutex;
    const bool m_answerQuestionsWithOk;
    std::u16string m_fileAnswer;
    std::vector<RaisedBox> m_boxes;
};

}  // namespace corlette::cli
