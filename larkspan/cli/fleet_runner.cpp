#include "larkspan/cli/fleet_runner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "larkspan/cli/cli_texts.h"
#include "larkspan/cli/stop_signal.h"

namespace larkspan::cli {

FleetOutcome runFleet(const RunPlan& plan, const std::u16string& password, ProgressBoard& board,
                      const SessionTimeouts& timeouts)
{
    FleetOutcome outcome;
    outcome.results.resize(plan.devices.size());
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable workerEnded;
    size_t workersRunning = 0;
    // the device runs still take the engine's string type
    const std::u16string& devicePassword = password;

    const auto work = [&] {
        for (;;) {
            if (stopSignalled()) {
                break;
            }
            const size_t index = next.fetch_add(1);
            if (index >= plan.devices.size()) {
                break;
            }
            board.deviceStarted(index);
            const auto started = std::chrono::system_clock::now();
            DeviceResult result = runDevice(
                plan, index, devicePassword,
                [&board, index](size_t done, size_t total) { board.deviceProgress(index, done, total); },
                timeouts);
            result.started = started;
            board.deviceFinished(index, result);
            outcome.results[index] = std::move(result);
        }
        const std::lock_guard lock(mutex);
        --workersRunning;
        workerEnded.notify_all();
    };

    const size_t workerCount = std::min(plan.devices.size(), static_cast<size_t>(std::max(1, plan.jobs)));
    std::vector<std::thread> workers;
    workersRunning = workerCount;
    for (size_t i = 0; i < workerCount; ++i) {
        workers.emplace_back(work);
    }

    // the main thread says once that the run is stopping, whichever thread took Ctrl+C
    bool told = false;
    {
        std::unique_lock lock(mutex);
        while (workersRunning > 0) {
            workerEnded.wait_for(lock, std::chrono::milliseconds(100));
            if (!told && stopSignalled()) {
                told = true;
                lock.unlock();
                board.note(std::u16string(text::kStopping.In(plan.language)));
                lock.lock();
            }
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    outcome.interrupted = stopSignalled();
    return outcome;
}

}  // namespace larkspan::cli
