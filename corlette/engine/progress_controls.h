#pragma once

#include <mutex>

#include "corlette/engine/dialog_controls.h"
#include "corlette/engine/progress_numbers.h"

namespace corlette {

/// The progress half of DialogControls, kept once for every front end: the bar's numbers behind a mutex, so
/// that any thread may change and read them, and a hook after each change for a front end that shows them.
class ProgressControls : public DialogControls {
public:
    struct Progress : ProgressNumbers {
        int steps = 0;  ///< StepIt calls since the last SetRange
        bool operator==(const Progress&) const = default;
    };

    /// The bar's numbers of this moment.
    Progress ProgressState() const;

    void ProgressSetRange(int low, int high) override;
    void ProgressSetPos(int pos) override;
    int ProgressPos() override;
    void ProgressSetStep(int step) override;
    void ProgressStepIt() override;

protected:
    /// After a change of range or position (not of the step), on the thread that made it, outside the lock.
    virtual void OnProgressChanged() {}

private:
    mutable std::mutex m_progressMutex;
    Progress m_progress;
};

}  // namespace corlette
