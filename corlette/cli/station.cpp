/*
 * Lets the port threads share interruption, the load quota and the delivery of records under one
 * mutex. A cancel flag is held by pointer, so it must be unregistered before it is destroyed.
 * Claimed loads are never given back.
 */
#include "corlette/cli/station.h"

#include <algorithm>

namespace corlette::cli {

Station::Station(int loadLimit, std::function<void(const DeviceRecord&)> finished)
    : m_loadLimit(loadLimit), m_finished(std::move(finished))
{
}

void Station::Interrupt()
{
    std::lock_guard lock(m_mutex);
    m_interrupted = true;
    for (auto* flag : m_cancelFlags) {
        *flag = true;
    }
}

void Station::RegisterCancelFlag(std::atomic<bool>* flag)
{
    std::lock_guard lock(m_mutex);
    m_cancelFlags.push_back(flag);
    // Checked under the lock that Interrupt takes, so a flag is either in the list when Interrupt
    // walks it or set here.
    if (m_interrupted) {
        *flag = true;
    }
}

void Station::UnregisterCancelFlag(std::atomic<bool>* flag)
{
    std::lock_guard lock(m_mutex);
    m_cancelFlags.erase(std::remove(m_cancelFlags.begin(), m_cancelFlags.end(), flag), m_cancelFlags.end());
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
