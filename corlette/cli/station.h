#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "corlette/cli/device_record.h"

namespace corlette {
class CorletteEngine;
}

namespace corlette::cli {

/// What the ports of one run share: Ctrl+C, the number of loads the run may still start, and where finished
/// devices go. Thread-safe.
class Station {
public:
    /// `loadLimit`: loads in all (0: no limit). `finished` is called for every finished device, from the
    /// port's thread.
    Station(int loadLimit, std::function<void(const DeviceRecord&)> finished);

    /// Ctrl+C: every registered transfer stops at its next block; ports start nothing new.
    void Interrupt();
    bool Interrupted() const { return m_interrupted.load(); }
    /// An engine whose transfer Interrupt stops at once (also when it came earlier).
    void RegisterEngine(CorletteEngine* engine);
    void UnregisterEngine(CorletteEngine* engine);

    /// Takes one of the loads the run may start; false once they are all taken.
    bool ClaimLoad();
    /// Whether a load is still to be had (ClaimLoad would succeed now).
    bool LoadsLeft();

    void Finished(const DeviceRecord& record);

private:
    std::atomic<bool> m_interrupted{false};
    std::mutex m_mutex;
    std::vector<CorletteEngine*> m_engines;
    const int m_loadLimit;
    int m_loadsClaimed = 0;
    std::function<void(const DeviceRecord&)> m_finished;
};

}  // namespace corlette::cli
