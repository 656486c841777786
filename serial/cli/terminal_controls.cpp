/*
 * Stands in for a dialog by keeping each control's text, flags, rows and selection in a map, so
 * that what the engine writes can be read back or shown elsewhere. Methods that touch this state
 * hold one mutex for their whole body; it is not recursive, so none of them may call another while
 * holding it. Message boxes pile up until they are collected, and progress is read as one
 * snapshot. Focus, timer, language and exit requests have no effect.
 */
#include "serial/cli/terminal_controls.h"

#include <algorithm>
#include <thread>

#include "serial/engine/control_ids.h"

namespace corlette::cli {

namespace {

// Wide enough that a path shown in a label is never shortened.
constexpr int kControlWidth = 1 << 20;

}  // namespace

TerminalControls::TerminalControls(const std::vector<QString>& deviceRows, bool answerQuestionsWithOk)
    : m_answerQuestionsWithOk(answerQuestionsWithOk)
{
    // Map lookup creates a missing control with its defaults: enabled, visible, no rows and
    // nothing selected. The other methods rely on this as well, so an unknown id is not an error.
    m_controls[kIdDeviceList].rows = deviceRows;
}

void TerminalControls::SetFileAnswer(const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_fileAnswer = path;
}

std::vector<RaisedBox> TerminalControls::TakeBoxes()
{
    std::lock_guard lock(m_mutex);
    std::vector<RaisedBox> boxes;
    // Swapping empties the stored list under the same lock, so a box raised meanwhile is neither
    // lost nor delivered twice.
    boxes.swap(m_boxes);
    return boxes;
}

ControlsSnapshot TerminalControls::Snapshot()
{
    std::lock_guard lock(m_mutex);
    // All values are copied under one lock, so position and range belong together.
    return {m_controls[kIdStatusLine].text, m_progressLow, m_progressHigh, m_progressPos, m_progressSteps};
}

void TerminalControls::SetText(int id, const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_controls[id].text = text;
}

QString TerminalControls::Text(int id)
{
    std::lock_guard lock(m_mutex);
    return m_controls[id].text;
}

void TerminalControls::Enable(int id, bool enabled)
{
    std::lock_guard lock(m_mutex);
    m_controls[id].enabled = enabled;
}

bool TerminalControls::IsEnabled(int id)
{
    std::lock_guard lock(m_mutex);
    return m_controls[id].enabled;
}

void TerminalControls::Show(int id, bool visible)
{
    std::lock_guard lock(m_mutex);
    m_controls[id].visible = visible;
}

bool TerminalControls::IsVisible(int id)
{
    std::lock_guard lock(m_mutex);
    return m_controls[id].visible;
}

void TerminalControls::SetFocus(int /*id*/) {}

void TerminalControls::ComboReset(int id)
{
    std::lock_guard lock(m_mutex);
    m_controls[id].rows.clear();
    // The old selection would point into rows that are gone.
    m_controls[id].selection = -1;
}

int TerminalControls::ComboAdd(int id, const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_controls[id].rows.push_back(text);
    // Returns the new row's index, counted from 0.
    return static_cast<int>(m_controls[id].rows.size()) - 1;
}

int TerminalControls::ComboCount(int id)
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_controls[id].rows.size());
}

QString TerminalControls::ComboRowText(int id, int row)
{
    std::lock_guard lock(m_mutex);
    const auto& rows = m_controls[id].rows;
    // A row out of range gives an empty text.
    return row >= 0 && static_cast<size_t>(row) < rows.size() ? rows[static_cast<size_t>(row)] : QString();
}

int TerminalControls::ComboSelection(int id)
{
    std::lock_guard lock(m_mutex);
    return m_controls[id].selection;
}

bool TerminalControls::ComboSelect(int id, int row)
{
    std::lock_guard lock(m_mutex);
    auto& control = m_controls[id];
    if (row >= 0 && static_cast<size_t>(row) < control.rows.size()) {
        control.selection = row;
        return true;
    }
    // Any invalid row clears the selection, but this counts as success just for -1, the request to
    // select nothing.
    control.selection = -1;
    return row == -1;
}

void TerminalControls::ProgressSetRange(int low, int high)
{
    std::lock_guard lock(m_mutex);
    m_progressLow = low;
    m_progressHigh = high;
    m_progressSteps = 0;
    // std::clamp needs its lower bound not to exceed the upper one; with an inverted range the
    // position becomes low.
    m_progressPos = std::clamp(m_progressPos, low, std::max(low, high));
}

void TerminalControls::ProgressSetPos(int pos)
{
    std::lock_guard lock(m_mutex);
    m_progressPos = std::clamp(pos, m_progressLow, std::max(m_progressLow, m_progressHigh));
}

int TerminalControls::ProgressPos()
{
    std::lock_guard lock(m_mutex);
    return m_progressPos;
}

void TerminalControls::ProgressSetStep(int step)
{
    std::lock_guard lock(m_mutex);
    m_progressStep = step;
}

void TerminalControls::ProgressStepIt()
{
    std::lock_guard lock(m_mutex);
    // Counts steps apart from the position, which wraps and so cannot tell how many were made.
    ++m_progressSteps;
    m_progressPos += m_progressStep;
    if (m_progressPos > m_progressHigh) {
        // With range 0 to 100, position 95 and step 10, the sum 105 wraps to 5.
        m_progressPos = m_progressLow + (m_progressPos - m_progressHigh);  // wraps as the bar does
    }
}

MessageResult TerminalControls::MessageBox(const QString& text, const QString& caption, MessageButtons buttons,
                                           MessageIcon icon)
{
    std::lock_guard lock(m_mutex);
    m_boxes.push_back({text, caption, buttons, icon});
    // Just an OK/Cancel question can be declined; other button sets are answered with Ok.
    if (buttons == MessageButtons::OkCancel && !m_answerQuestionsWithOk) {
        return MessageResult::Cancel;
    }
    return MessageResult::Ok;
}

QString TerminalControls::ChooseFile(const FileDialogRequest& /*request*/)
{
    std::lock_guard lock(m_mutex);
    return m_fileAnswer;
}

bool TerminalControls::RunAboutBox(const QString& /*deviceText*/)
{
    return false;
}

int TerminalControls::ControlWidth(int /*id*/)
{
    return kControlWidth;
}

int TerminalControls::TextWidth(int /*id*/, const QString& text)
{
    // The width is the number of UTF-16 units, not pixels, which is enough to compare against the
    // very large control width.
    return static_cast<int>(text.size());
}

void TerminalControls::CheckLanguageItem(int /*index*/) {}

void TerminalControls::StartTimer(int /*id*/, int /*periodMs*/)
{
    // The port's own thread plays the timer.
}

void TerminalControls::Wait(std::chrono::milliseconds duration)
{
    // Sleeps without the mutex, so other threads can use the controls meanwhile.
    std::this_thread::sleep_for(duration);
}

void TerminalControls::ExitProcess(int /*code*/)
{
    // The program ends when every port is done, never from inside the engine.
}

}  // namespace corlette::cli
