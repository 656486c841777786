#include "corlette/cli/terminal_controls.h"

#include <thread>

namespace corlette::cli {

namespace {

// Wide enough that a path shown in a label is never shortened.
constexpr int kControlWidth = 1 << 20;

}  // namespace

TerminalControls::TerminalControls(bool answerQuestionsWithOk) : m_answerQuestionsWithOk(answerQuestionsWithOk) {}

void TerminalControls::SetFileAnswer(const std::u16string& path)
{
    std::lock_guard lock(m_mutex);
    m_fileAnswer = path;
}

std::vector<RaisedBox> TerminalControls::TakeBoxes()
{
    std::lock_guard lock(m_mutex);
    std::vector<RaisedBox> boxes;
    boxes.swap(m_boxes);
    return boxes;
}

MessageResult TerminalControls::MessageBox(const std::u16string& text, const std::u16string& caption,
                                           MessageButtons buttons, MessageIcon icon)
{
    std::lock_guard lock(m_mutex);
    m_boxes.push_back({text, caption, buttons, icon});
    if (buttons == MessageButtons::OkCancel && !m_answerQuestionsWithOk) {
        return MessageResult::Cancel;
    }
    return MessageResult::Ok;
}

std::u16string TerminalControls::ChooseFile(const FileDialogRequest& /*request*/)
{
    std::lock_guard lock(m_mutex);
    return m_fileAnswer;
}

bool TerminalControls::RunAboutBox(const std::u16string& /*deviceText*/)
{
    return false;
}

int TerminalControls::ControlWidth(int /*id*/)
{
    return kControlWidth;
}

int TerminalControls::TextWidth(int /*id*/, const std::u16string& text)
{
    return static_cast<int>(text.size());
}

void TerminalControls::CheckLanguageItem(int /*index*/) {}

void TerminalControls::StartTimer(int /*id*/, int /*periodMs*/)
{
    // The port's own thread plays the timer.
}

void TerminalControls::Wait(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

void TerminalControls::ExitProcess(int /*code*/)
{
    // The program ends when every port is done, never from inside the engine.
}

}  // namespace corlette::cli
