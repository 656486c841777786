#include "corlette/cli/station.h"

#include <algorithm>

#include "corlette/engine/corlette_engine.h"

namespace corlette::cli {

Station::Station(int loadLimit, std::function<void(const DeviceRecord&)> finished)
    : m_loadLimit(loadLimit), m_finished(std::move(finished))
{
}

void Station::Interrupt()
{
    std::lock_guard lock(m_mutex);
    m_interrupted = true;
    for (auto* engine : m_engines) {
        engine->StopTransfer();
    }
}

void Station::RegisterEngine(CorletteEngine* engine)
{
    std::lock_guard lock(m_mutex);
    m_engines.push_back(engine);
    if (m_interrupted) {
        engine->StopTransfer();
    }
}

void Station::UnregisterEngine(CorletteEngine* engine)
{
    std::lock_guard lock(m_mutex);
    m_engines.erase(std::remove(m_engines.begin(), m_engines.end(), engine), m_engines.end());
}

bool Station::ClaimLoad()
{
    std::lock_guard lock(m_mutex);
    if (m_loadLimit > 0 && m_loadsClaimed >= m_loadLimit) {
        return false;
    }
    ++m_loadsClaimed;
    return true;
}

bool Station::LoadsLeft()
{
    std::lock_guard lock(m_mutex);
    return m_loadLimit == 0 || m_loadsClaimed < m_loadLimit;
}

void Station::Finished(const DeviceRecord& record)
{
    std::lock_guard lock(m_mutex);
    // Called with the lock held: records arrive one at a time, and the callback must not call a
    // method that locks this station.
    m_finished(record);
}

}  // namespace corlette::cli
