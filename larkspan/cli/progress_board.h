#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "larkspan/cli/device_run.h"
#include "larkspan/cli/run_plan.h"

namespace larkspan::cli {

/// What a run prints: one result line per device on standard output as it ends, and on standard error, on a
/// terminal, a live display of the running devices, redrawn four times a second, or elsewhere (a log) one
/// plain progress line per device every few seconds at most. Called from every device's thread.
class ProgressBoard {
public:
    /// `live`: draw the live display (standard error is a terminal that understands cursor movement).
    ProgressBoard(const RunPlan& plan, bool live);
    ~ProgressBoard();
    ProgressBoard(const ProgressBoard&) = delete;
    ProgressBoard& operator=(const ProgressBoard&) = delete;

    void deviceStarted(size_t index);
    void deviceProgress(size_t index, size_t bytesDone, size_t bytesTotal);
    void deviceFinished(size_t index, const DeviceResult& result);
    /// A note on standard error, e.g. that a stop was asked for.
    void note(std::u16string_view text);
    /// Ends the live display; the summary follows on standard output.
    void finish(int ok, int failed, int notStarted);

    /// "HOST:PORT  ok  BYTES bytes in SECONDS s" or "HOST:PORT  FAILED  REASON (CAUSE)", one line without
    /// control characters.
    static std::u16string resultLine(const DeviceResult& result, Language language);
    /// One line of the live display (and of the plain progress) for a running device.
    static std::u16string liveLine(std::u16string_view address, size_t bytesDone, size_t bytesTotal,
                                   double seconds);

private:
    struct Slot {
        bool running = false;
        bool transferring = false;
        size_t bytesDone = 0;
        size_t bytesTotal = 0;
        std::chrono::steady_clock::time_point transferStarted;
        std::chrono::steady_clock::time_point plainLineShown;
    };

    void drawLoop();
    void clearLocked();
    void drawLocked();

    const RunPlan& m_plan;
    const bool m_live;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Slot> m_slots;
    int m_done = 0;
    int m_failed = 0;
    int m_drawnLines = 0;
    bool m_finishing = false;
    std::thread m_drawer;
};

}  // namespace larkspan::cli
