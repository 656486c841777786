/*
 * Stands in for the dialog and its stored settings without opening a window. Control state goes to
 * the ControlStore base; calls that would ask the user or measure pixels are recorded here and
 * answered from values a test queued beforehand. A test therefore queues its answers first, then
 * drives the program, then reads the recordings through accessors that return copies. One mutex
 * guards what this class adds to its base, because worker threads and the test's own thread both
 * call in. MemoryProfile keeps settings the same way, as texts in a map under its own mutex.
 */
#include "tests/corlette/common/fake_dialog_controls.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "corlette/engine/control_ids.h"
#include "platform/text/text.h"

namespace corlette::testing {

FakeDialogControls::FakeDialogControls()
{
    struct Initial {
        int id;
        const char16_t* text;
        bool enabled;
        bool visible;
    };
    // As the dialog template creates them, before the dialog's initialisation.
    const Initial initial[] = {
        {kIdPortList, u"", true, true},
        {kIdPathLabel, u"Pfad:", true, true},
        {kIdPathLine, u"keine Datei spezifiziert (Auto-Load aus)", true, true},
        {kIdAutoLoadFrame, u"Automatisches Dateiladen", true, true},
        {kIdAutoLoadOn, u"Auto-Load an", true, true},
        {kIdAutoLoadOff, u"Auto-Load aus", true, true},
        {kIdStatusLine, u"", true, true},
        {kIdProgress, u"", true, true},
        {kIdRightPanel, u"", true, true},
        {kIdLeftPanel, u"", true, true},
        {kIdFirmwareToFile, u"Firmware -> Datei", false, false},
        {kIdCompareToFile, u"mit Datei vergleichen", false, true},
        {kIdHelp, u"Hilfe...", true, true},
        {kIdInfo, u"Info...", true, true},
        {kIdQuit, u"Beenden", true, true},
        {kIdUpdateResultLine, u"", true, true},
        {kIdDiagnosticLine, u"X", true, false},
        {kIdDeviceLabel, u"Gerät:", true, true},
        {kIdDeviceList, u"", true, true},
        {kIdDisconnect, u"Trennen", false, true},
        {kIdStopStart, u"Stop", true, false},
        {kIdPortLabel, u"Port:", true, true},
    };
    for (const auto& c : initial) {
        Control control;
        control.text = c.text;
        control.enabled = c.enabled;
        control.visible = c.visible;
        if (c.id == kIdDeviceList) {
            for (const char16_t* row : kDeviceRowNames) {
                control.rows.push_back(row);
            }
            // Row 0 is preselected, so a test that selects no row works with the first device row.
            control.selection = 0;
        }
        Preset(c.id, control);
    }
}

void FakeDialogControls::SetText(int id, const std::u16string& text)
{
    // The base is updated before m_mutex is taken, so the two locks never nest here. For a moment
    // a reader can see the new text in the control while FirstTextAt does not know it yet.
    ControlStore::SetText(id, text);
    std::lock_guard lock(m_mutex);
    // try_emplace keeps an existing entry. Writing "A", then "B", then "A" again leaves the time
    // of the first "A".
    m_firstTextAt.try_emplace({id, text}, std::chrono::steady_clock::now());
}

void FakeDialogControls::ProgressSetRange(int low, int high)
{
    ControlStore::ProgressSetRange(low, high);
    std::lock_guard lock(m_mutex);
    // Each call opens a new run, even when the range is the same as before, so later steps count
    // towards the latest range alone.
    m_progressRuns.push_back({low, high, 0});
}

void FakeDialogControls::ProgressStepIt()
{
    ControlStore::ProgressStepIt();
    std::lock_guard lock(m_mutex);
    // A step before the first range has no run to belong to, and back() on an empty vector is
    // undefined. Such a step reaches the base but no recorded run.
    if (!m_progressRuns.empty()) {
        ++m_progressRuns.back().steps;
    }
}

MessageResult FakeDialogControls::MessageBox(const std::u16string& text, const std::u16string& caption,
                                             MessageButtons buttons, MessageIcon icon)
{
    std::lock_guard lock(m_mutex);
    // Recorded before an answer is looked up, so a box nobody scripted still shows in Boxes().
    // Answers are taken in queue order whatever the box says, so they must be queued in the order
    // the boxes will appear.
    m_boxes.push_back({text, caption, buttons, icon});
    if (m_boxAnswers.empty()) {
        return MessageResult::Ok;
    }
    const MessageResult answer = m_boxAnswers.front();
    m_boxAnswers.pop_front();
    return answer;
}

std::u16string FakeDialogControls::ChooseFile(const FileDialogRequest& request)
{
    std::lock_guard lock(m_mutex);
    m_fileDialogs.push_back(request);
    // An empty path stands for a cancelled dialog. Queueing an empty path gives the same result,
    // but it is taken off the queue like any other answer.
    if (m_fileAnswers.empty()) {
        return {};
    }
    std::u16string answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    return answer;
}

bool FakeDialogControls::RunAboutBox(const std::u16string& deviceText)
{
    std::lock_guard lock(m_mutex);
    m_aboutBoxes.push_back(deviceText);
    if (m_aboutAnswers.empty()) {
        return true;
    }
    const bool answer = m_aboutAnswers.front();
    m_aboutAnswers.pop_front();
    return answer;
}

int FakeDialogControls::ControlWidth(int id)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_widths.find(id);
    // With the default of 6 pixels a character in TextWidth, 300 pixels hold exactly 50
    // characters; the 51st makes the text wider than its control.
    return it == m_widths.end() ? 300 : it->second;
}

int FakeDialogControls::TextWidth(int /*id*/, const std::u16string& text)
{
    std::lock_guard lock(m_mutex);
    // The measuring function runs while m_mutex is held, so it must not call back into this
    // object: the mutex is not recursive.
    return m_measure ? m_measure(text) : 6 * static_cast<int>(text.size());
}

void FakeDialogControls::CheckLanguageItem(int index)
{
    std::lock_guard lock(m_mutex);
    m_checkedLanguage = index;
}

void FakeDialogControls::StartTimer(int id, int periodMs)
{
    std::lock_guard lock(m_mutex);
    // Nothing ever fires. The request is only remembered, and the tests call the timer handler or
    // the ticks themselves.
    m_timer = std::make_pair(id, periodMs);
}

void FakeDialogControls::Wait(std::chrono::milliseconds duration)
{
    bool skip = false;
    std::function<void()> settle;
    {
        // Takes copies under the lock and then sleeps without it, so other threads can use the
        // fake meanwhile and `settle` may call into it. A callback set during the sleep takes
        // effect from the next Wait. The duration is recorded first, so Waits() also lists a wait
        // still in progress.
        std::lock_guard lock(m_mutex);
        m_waits.push_back(duration);
        skip = m_skipWaits;
        settle = m_afterWait;
    }
    if (!skip) {
        std::this_thread::sleep_for(duration);
        if (settle) {
            settle();
        }
    }
}

void FakeDialogControls::SetAfterWait(std::function<void()> settle)
{
    std::lock_guard lock(m_mutex);
    m_afterWait = std::move(settle);
}

void FakeDialogControls::SkipWaits(bool skip)
{
    std::lock_guard lock(m_mutex);
    m_skipWaits = skip;
}

std::vector<std::chrono::milliseconds> FakeDialogControls::Waits()
{
    std::lock_guard lock(m_mutex);
    return m_waits;
}

void FakeDialogControls::ExitProcess(int code)
{
    std::lock_guard lock(m_mutex);
    // Unlike a real process exit this returns, so the caller's code after it still runs and the
    // test can go on checking.
    m_exitCode = code;
}

void FakeDialogControls::AnswerNextBox(MessageResult answer)
{
    std::lock_guard lock(m_mutex);
    m_boxAnswers.push_back(answer);
}

void FakeDialogControls::AnswerNextFileDialog(const std::u16string& path)
{
    std::lock_guard lock(m_mutex);
    m_fileAnswers.push_back(path);
}

void FakeDialogControls::AnswerNextAboutBox(bool leftByOk)
{
    std::lock_guard lock(m_mutex);
    m_aboutAnswers.push_back(leftByOk);
}

void FakeDialogControls::SetControlWidth(int id, int pixels)
{
    std::lock_guard lock(m_mutex);
    m_widths[id] = pixels;
}

void FakeDialogControls::SetTextWidthFunction(std::function<int(const std::u16string&)> measure)
{
    std::lock_guard lock(m_mutex);
    m_measure = std::move(measure);
}

std::vector<FakeDialogControls::Box> FakeDialogControls::Boxes()
{
    std::lock_guard lock(m_mutex);
    return m_boxes;
}

std::vector<FileDialogRequest> FakeDialogControls::FileDialogs()
{
    std::lock_guard lock(m_mutex);
    return m_fileDialogs;
}

size_t FakeDialogControls::UnusedFileAnswers()
{
    std::lock_guard lock(m_mutex);
    return m_fileAnswers.size();
}

std::vector<std::u16string> FakeDialogControls::AboutBoxes()
{
    std::lock_guard lock(m_mutex);
    return m_aboutBoxes;
}

int FakeDialogControls::CheckedLanguageItem()
{
    std::lock_guard lock(m_mutex);
    return m_checkedLanguage;
}

std::optional<int> FakeDialogControls::ExitCode()
{
    std::lock_guard lock(m_mutex);
    return m_exitCode;
}

std::optional<std::pair<int, int>> FakeDialogControls::Timer()
{
    std::lock_guard lock(m_mutex);
    return m_timer;
}

int FakeDialogControls::ProgressHigh()
{
    return ProgressState().high;
}

int FakeDialogControls::ProgressStepCount()
{
    return ProgressState().steps;
}

std::vector<FakeDialogControls::ProgressRun> FakeDialogControls::ProgressRuns()
{
    std::lock_guard lock(m_mutex);
    return m_progressRuns;
}

std::optional<std::chrono::steady_clock::time_point> FakeDialogControls::FirstTextAt(
    int id, const std::u16string& text)
{
    std::lock_guard lock(m_mutex);
    // The key is the whole text as written; a part of it finds nothing.
    const auto it = m_firstTextAt.find({id, text});
    return it == m_firstTextAt.end() ? std::nullopt : std::optional(it->second);
}

int MemoryProfile::GetInt(const std::u16string& name, int defaultValue)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(name);
    if (it == m_values.end()) {
        return defaultValue;
    }
    const std::string digits = platform::Utf16ToUtf8(it->second);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be a number. "12" gives 12; "12a" parses without an error but stops at
    // the "a", so the default is returned, as it is for a value too large for an int.
    return error == std::errc() && end == digits.data() + digits.size() ? value : defaultValue;
}

bool MemoryProfile::WriteInt(const std::u16string& name, int value)
{
    std::lock_guard lock(m_mutex);
    // Numbers are stored as text in the map the strings use, so a value written here can also be
    // read with GetString, and GetInt can read a number written as a string.
    m_values[name] = platform::NumberText(static_cast<long long>(value));
    return true;
}

std::u16string MemoryProfile::GetString(const std::u16string& name, const std::u16string& defaultValue)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(name);
    return it == m_values.end() ? defaultValue : it->second;
}

bool MemoryProfile::WriteString(const std::u16string& name, const std::u16string& value)
{
    std::lock_guard lock(m_mutex);
    m_values[name] = value;
    return true;
}

std::map<std::u16string, std::u16string> MemoryProfile::Values()
{
    std::lock_guard lock(m_mutex);
    return m_values;
}

}  // namespace corlette::testing
