#include "corlette/engine/control_store.h"

#include <algorithm>

namespace corlette {

ControlStore::Control ControlStore::State(int id)
{
    std::lock_guard lock(m_stateMutex);
    // An id not seen before is created here with the defaults: enabled, visible, no rows and
    // selection -1.
    return m_controls[id];
}

void ControlStore::Preset(int id, Control control)
{
    std::lock_guard lock(m_stateMutex);
    // Replaces the whole entry, so rows and selection set earlier are lost too.
    m_controls[id] = std::move(control);
}

void ControlStore::SetText(int id, const std::u16string& text)
{
    std::lock_guard lock(m_stateMutex);
    m_controls[id].text = text;
}

std::u16string ControlStore::Text(int id)
{
    std::lock_guard lock(m_stateMutex);
    return m_controls[id].text;
}

void ControlStore::Enable(int id, bool enabled)
{
    std::lock_guard lock(m_stateMutex);
    m_controls[id].enabled = enabled;
}

bool ControlStore::IsEnabled(int id)
{
    std::lock_guard lock(m_stateMutex);
    return m_controls[id].enabled;
}

void ControlStore::Show(int id, bool visible)
{
    std::lock_guard lock(m_stateMutex);
    m_controls[id].visible = visible;
}

bool ControlStore::IsVisible(int id)
{
    std::lock_guard lock(m_stateMutex);
    return m_controls[id].visible;
}

// Focus is not stored, so the call has no effect.
void ControlStore::SetFocus(int /*id*/) {}

void ControlStore::ComboReset(int id)
{
    std::lock_guard lock(m_stateMutex);
    m_controls[id].rows.clear();
    // The old index would point into rows that are gone.
    m_controls[id].selection = -1;
}

int ControlStore::ComboAdd(int id, const std::u16string& text)
{
    std::lock_guard lock(m_stateMutex);
    m_controls[id].rows.push_back(text);
    return static_cast<int>(m_controls[id].rows.size()) - 1;
}

int ControlStore::ComboCount(int id)
{
    std::lock_guard lock(m_stateMutex);
    return static_cast<int>(m_controls[id].rows.size());
}

std::u16string ControlStore::ComboRowText(int id, int row)
{
    std::lock_guard lock(m_stateMutex);
    const auto& rows = m_controls[id].rows;
    // The sign is tested before the cast, since -1 as size_t would become a huge index.
    return row >= 0 && static_cast<size_t>(row) < rows.size() ? rows[static_cast<size_t>(row)]
                                                              : std::u16string();
}

int ControlStore::ComboSelection(int id)
{
    std::lock_guard lock(m_stateMutex);
    return m_controls[id].selection;
}

bool ControlStore::ComboSelect(int id, int row)
{
    std::lock_guard lock(m_stateMutex);
    auto& control = m_controls[id];
    // Selecting only records the row; callers run the change handler themselves, as OnShowWindow
    // does with OnPortListSelChange.
    if (row >= 0 && static_cast<size_t>(row) < control.rows.size()) {
        control.selection = row;
        return true;
    }
    // With 4 rows, row 255 clears the selection and returns false, while row -1 clears it and
    // returns true, being a request for no selection.
    control.selection = -1;
    return row == -1;
}

}  // namespace corlette
