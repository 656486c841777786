#include "corlette/engine/progress_controls.h"

namespace corlette {

ProgressControls::Progress ProgressControls::ProgressState() const
{
    std::lock_guard lock(m_progressMutex);
    return m_progress;
}

void ProgressControls::ProgressSetRange(int low, int high)
{
    {
        std::lock_guard lock(m_progressMutex);
        m_progress.SetRange(low, high);
        m_progress.steps = 0;
    }
    OnProgressChanged();
}

void ProgressControls::ProgressSetPos(int pos)
{
    {
        std::lock_guard lock(m_progressMutex);
        m_progress.SetPos(pos);
    }
    OnProgressChanged();
}

int ProgressControls::ProgressPos()
{
    std::lock_guard lock(m_progressMutex);
    return m_progress.pos;
}

void ProgressControls::ProgressSetStep(int step)
{
    std::lock_guard lock(m_progressMutex);
    m_progress.step = step;
}

void ProgressControls::ProgressStepIt()
{
    {
        std::lock_guard lock(m_progressMutex);
        ++m_progress.steps;
        m_progress.StepIt();
    }
    OnProgressChanged();
}

}  // namespace corlette
