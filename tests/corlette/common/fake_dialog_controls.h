#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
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
        QString text;
        QString caption;
        MessageButtons buttons;
        MessageIcon icon;
    };

    /// The controls of the main dialog with the template's initial texts and states, device list filled.
    FakeDialogControls();

    // DialogControls: the state, also recorded for the tests (texts as they appear, the bar's runs)
    void SetText(int id, const QString& text) override;
    void ProgressSetRange(int low, int high) override;
    void ProgressStepIt() override;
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

    // Scripting and inspection
    void AnswerNextBox(MessageResult answer);        ///< queued; without a queued answer boxes answer Ok
    void AnswerNextFileDialog(const QString& path);  ///< queued; without one a file dialog is cancelled
    void AnswerNextAboutBox(bool leftByOk);
    void SetControlWidth(int id, int pixels);
    void SetTextWidthFunction(std::function<int(const QString&)> measure);  ///< default: 6 pixels a character
    /// Wait returns at once (the waits are still recorded).
    void SkipWaits(bool skip);
    /// Runs `settle` on the waiting thread at the end of every Wait that is not skipped (empty: none). A
    /// wait that gives a simulated device time to answer can so last until it has.
    void SetAfterWait(std::function<void()> settle);

    std::vector<Box> Boxes();
    std::vector<FileDialogRequest> FileDialogs();
    std::vector<QString> AboutBoxes();
    int CheckedLanguageItem();
    std::optional<int> ExitCode();
    std::optional<std::pair<int, int>> Timer();
    int ProgressHigh();
    int ProgressStepCount();                         ///< StepIt calls since the last SetRange
    std::vector<std::chrono::milliseconds> Waits();  ///< every Wait call, in order
    std::vector<ProgressRun> ProgressRuns();         ///< every SetRange so far, in order
    /// When `text` was first written into control `id` (empty: never).
    std::optional<std::chrono::steady_clock::time_point> FirstTextAt(int id, const QString& text);

private:
    std::mutex m_mutex;
    std::vector<ProgressRun> m_progressRuns;
    std::map<std::pair<int, QString>, std::chrono::steady_clock::time_point> m_firstTextAt;
    std::deque<MessageResult> m_boxAnswers;
    std::deque<QString> m_fileAnswers;
    std::deque<bool> m_aboutAnswers;
    std::vector<Box> m_boxes;
    std::vector<FileDialogRequest> m_fileDialogs;
    std::vector<QString> m_aboutBoxes;
    std::map<int, int> m_widths;
    std::function<int(const QString&)> m_measure;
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
    int GetInt(const QString& name, int defaultValue) override;
    bool WriteInt(const QString& name, int value) override;
    QString GetString(const QString& name, const QString& defaultValue) override;
    bool WriteString(const QString& name, const QString& value) override;

    std::map<QString, QString> Values();

private:
    std::mutex m_mutex;
    std::map<QString, QString> m_values;
};

}  // namespace corlette::testing
