#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corlette/engine/control_store.h"
#include "corlette/engine/profile_settings.h"

namespace corlette::testing {

/// DialogControls for tests: remembers every control's state, records boxes and dialogs, and answers them
/// from scripted queues. Thread-safe; nothing blocks except Wait.
class FakeDialogControls : public ControlStore {
public:
    using Control = ControlStore::Control;
    /// One range of the progress bar and the StepIt calls made while it was set.
    struct ProgressRun {
        int low = 0;
        int high = 0;
        int steps = 0;
    };
    struct Box {
        std::u16string text;
        std::u16string caption;
        MessageButtons buttons;
        MessageIcon icon;
    };

    /// The controls of the main dialog with the template's initial texts and states, device list filled.
    FakeDialogControls();

    // DialogControls: the state, also recorded for the tests (texts as they appear, the bar's runs)
    void SetText(int id, const std::u16string& text) override;
    void ProgressSetRange(int low, int high) override;
    void ProgressStepIt() override;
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

    // Scripting and inspection
    void AnswerNextBox(MessageResult answer);        ///< queued; without a queued answer boxes answer Ok
    void AnswerNextFileDialog(
        const std::u16string& path);  ///< queued; without one a file dialog is cancelled
    void AnswerNextAboutBox(bool leftByOk);
    void SetControlWidth(int id, int pixels);
    void SetTextWidthFunction(
        std::function<int(const std::u16string&)> measure);  ///< default: 6 pixels a character
    /// Wait returns at once (the waits are still recorded).
    void SkipWaits(bool skip);
    /// Runs `settle` on the waiting thread at the end of every Wait that is not skipped (empty: none). A
    /// wait that gives a simulated device time to answer can so last until it has.
    void SetAfterWait(std::function<void()> settle);

    std::vector<Box> Boxes();
    std::vector<FileDialogRequest> FileDialogs();
    size_t UnusedFileAnswers();  ///< queued file dialog answers that no dialog has taken yet
    std::vector<std::u16string> AboutBoxes();
    int CheckedLanguageItem();
    std::optional<int> ExitCode();
    std::optional<std::pair<int, int>> Timer();
    int ProgressHigh();
    int ProgressStepCount();                         ///< StepIt calls since the last SetRange
    std::vector<std::chrono::milliseconds> Waits();  ///< every Wait call, in order
    std::vector<ProgressRun> ProgressRuns();         ///< every SetRange so far, in order
    /// When `text` was first written into control `id` (empty: never).
    std::optional<std::chrono::steady_clock::time_point> FirstTextAt(int id, const std::u16string& text);

private:
    std::mutex m_mutex;
    std::vector<ProgressRun> m_progressRuns;
    std::map<std::pair<int, std::u16string>, std::chrono::steady_clock::time_point> m_firstTextAt;
    std::deque<MessageResult> m_boxAnswers;
    std::deque<std::u16string> m_fileAnswers;
    std::deque<bool> m_aboutAnswers;
    std::vector<Box> m_boxes;
    std::vector<FileDialogRequest> m_fileDialogs;
    std::vector<std::u16string> m_aboutBoxes;
    std::map<int, int> m_widths;
    std::function<int(const std::u16string&)> m_measure;
    int m_checkedLanguage = -1;
    std::optional<int> m_exitCode;
    std::optional<std::pair<int, int>> m_timer;
    std::vector<std::chrono::milliseconds> m_waits;
    bool m_skipWaits = false;
    std::function<void()> m_afterWait;
};

/// ProfileSettings kept in memory.
class MemoryProfile : public ProfileSettings {
public:
    int GetInt(const std::u16string& name, int defaultValue) override;
    bool WriteInt(const std::u16string& name, int value) override;
    std::u16string GetString(const std::u16string& name, const std::u16string& defaultValue) override;
    bool WriteString(const std::u16string& name, const std::u16string& value) override;

    std::map<std::u16string, std::u16string> Values();

private:
    std::mutex m_mutex;
    std::map<std::u16string, std::u16string> m_values;
};

}  // namespace corlette::testing
