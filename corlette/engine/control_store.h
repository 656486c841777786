#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "corlette/engine/dialog_controls.h"
#include "corlette/engine/progress_numbers.h"

namespace corlette {

/// The state half of DialogControls for a front end without widgets (the terminal, test doubles): every
/// control keeps what the engine wrote (text, enabled, visible, combo rows and selection) so that the engine
/// reads it back, and the progress bar wraps past its upper end as the common control does. Thread-safe;
/// boxes, file dialogs and the rest are left to the front end.
class ControlStore : public DialogControls {
public:
    struct Control {
        std::u16string text;
        bool enabled = true;
        bool visible = true;
        std::vector<std::u16string> rows;  // combo boxes
        int selection = -1;
    };
    struct Progress : ProgressNumbers {
        int steps = 0;  ///< StepIt calls since the last SetRange
        bool operator==(const Progress&) const = default;
    };

    Control State(int id);
    Progress ProgressState();

    void SetText(int id, const std::u16string& text) override;
    std::u16string Text(int id) override;
    void Enable(int id, bool enabled) override;
    bool IsEnabled(int id) override;
    void Show(int id, bool visible) override;
    bool IsVisible(int id) override;
    void SetFocus(int id) override;
    void ComboReset(int id) override;
    int ComboAdd(int id, const std::u16string& text) override;
    int ComboCount(int id) override;
    std::u16string ComboRowText(int id, int row) override;
    int ComboSelection(int id) override;
    bool ComboSelect(int id, int row) override;
    void ProgressSetRange(int low, int high) override;
    void ProgressSetPos(int pos) override;
    int ProgressPos() override;
    void ProgressSetStep(int step) override;
    void ProgressStepIt() override;

protected:
    /// A control's whole state at once (the template's initial states).
    void Preset(int id, Control control);

private:
    std::mutex m_stateMutex;
    std::map<int, Control> m_controls;
    Progress m_progress;
};

}  // namespace corlette
